#!/usr/bin/env bash
# Soak: one host and nine bot clients (who now and then sit a round out) play many
# rounds while clients are killed and join again. Every machine that played to the end
# shows the host's frames and hashes for the rounds it took part in.
. "$(dirname "$0")/lib.sh"
ROUNDS=${SOAK_ROUNDS:-60}
KILLS=${SOAK_KILLS:-16}

start host --host --clients 9 --bot 1 --rounds "$ROUNDS" --trace "$WORK/host.trace"
wait_for 30 listening || fail "host does not listen"
declare -A seat  # client number -> name of its current run
for i in $(seq 1 9); do
  seat[$i]="c$i"
  start "c$i" --join 127.0.0.1 --bot "$((i + 60))" --trace "$WORK/c$i.trace"
done
wait_for 120 round_running "$WORK/host.trace" 1 || fail "no round ran"

rejoined=0
for k in $(seq 1 "$KILLS"); do
  # Somewhere in the first half of the battle: wait for the host to be a little further on.
  target=$(( (k * ROUNDS) / (2 * KILLS) + 1 ))  # all in the first half: room to join again
  wait_for 120 round_running "$WORK/host.trace" "$target" || fail "round $target never ran"
  i=$(( (k * 4) % 9 + 1 ))
  eval "pid=\$PID_${seat[$i]}"
  kill -9 "$pid"
  # Join again until the host lets it in (a join during a round is refused).
  n=0
  while :; do
    n=$((n + 1))
    name="c${i}r${k}x$n"
    start "$name" --join 127.0.0.1 --bot "$((i * 100 + k * 10 + n))" --trace "$WORK/$name.trace"
    eval "pid=\$PID_$name"
    wait_for 30 bash -c "[ -s '$WORK/$name.trace' ] || ! kill -0 $pid 2>/dev/null" || fail "$name neither played nor left"
    [ -s "$WORK/$name.trace" ] && break
    # The host may have played its last round meanwhile: then this seat stays empty.
    listening || { name=""; break; }
    [ $n -ge 1000 ] && fail "client $i could not join again"
  done
  seat[$i]=$name
  [ -n "$name" ] || break
  rejoined=$((rejoined + 1))
done

wait_exit "$PID_host" "$LIMIT"
[ "$STATUS" = 0 ] || fail "host ended with $STATUS"
[ "$(last_round "$WORK/host.trace")" -ge "$ROUNDS" ] || fail "the host did not play $ROUNDS rounds"

# The host's lines without the round number, and where each of its rounds begins.
awk '{ print $2, $3 }' "$WORK/host.trace" >"$WORK/host.fh"
checked=0
[ "$rejoined" -ge $((KILLS / 2)) ] || fail "only $rejoined of $KILLS killed clients joined again"
for i in $(seq 1 9); do
  name=${seat[$i]}
  [ -n "$name" ] || continue
  eval "pid=\$PID_$name"
  wait_exit "$pid" 60
  [ "$STATUS" = 0 ] || fail "$name ended with $STATUS"
  awk '{ print $2, $3 }' "$WORK/$name.trace" >"$WORK/$name.fh"
  # The client's first round is one of the host's rounds: find it, then compare the rest.
  first=$(head -n 1 "$WORK/$name.fh")
  offset=$(awk -v f="$first" '$0 == f && $1 == 1 { print NR; exit }' "$WORK/host.fh")
  [ -n "$offset" ] || fail "$name's first frame is not a round start of the host"
  count=$(wc -l <"$WORK/$name.fh")
  tail -n +"$offset" "$WORK/host.fh" | head -n "$count" | cmp -s - "$WORK/$name.fh" || fail "$name disagrees with the host"
  checked=$((checked + 1))
done
echo "ok: $ROUNDS rounds, $rejoined clients killed and joined again, $checked machines agree with the host ($(lines "$WORK/host.trace") frames)"
