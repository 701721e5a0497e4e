#!/usr/bin/env bash
# Ten clients try to join a host with nine client slots: exactly one is refused and
# leaves without playing (status 5); the nine play on with identical traces.
. "$(dirname "$0")/lib.sh"

start host --host --clients 9 --bot 1 --rounds 2 --trace "$WORK/host.trace"
wait_for 30 listening || fail "host does not listen"
for i in $(seq 1 10); do start "c$i" --join 127.0.0.1 --bot "$((i + 40))" --trace "$WORK/c$i.trace"; done

players=()
refused=0
for i in $(seq 1 10); do
  eval "pid=\$PID_c$i"
  wait_exit "$pid" "$LIMIT"
  # A client that played ends with 0; the refused one says its battle never began.
  if [ -s "$WORK/c$i.trace" ]; then
    [ "$STATUS" = 0 ] || fail "client $i played and ended with $STATUS"
    players+=("$WORK/c$i.trace")
  else
    [ "$STATUS" = 5 ] || fail "client $i was refused and ended with $STATUS, not 5"
    refused=$((refused + 1))
  fi
done
wait_exit "$PID_host" "$LIMIT"
[ "$STATUS" = 0 ] || fail "host ended with $STATUS"
[ "$refused" = 1 ] || fail "$refused clients were refused, not one"
same_trace "$WORK/host.trace" "${players[@]}"
echo "ok: nine played $(lines "$WORK/host.trace") identical frames"
