#!/usr/bin/env bash
# One of three clients is frozen (SIGSTOP) in the middle of a round, on loopback, where
# its connection stays up: the host drops it once the silence limit has passed and runs
# on with the others within 12 s, their traces identical. Thawed, the frozen client
# finds its connection closed and goes back to the title; the battle ends normally.
. "$(dirname "$0")/lib.sh"

start_paced host --host --clients 3 --bot 1 --rounds 3 --trace "$WORK/host.trace"
wait_for 30 listening || fail "host does not listen"
for i in 1 2 3; do start_paced "c$i" --join 127.0.0.1 --bot "$((i + 50))" --trace "$WORK/c$i.trace"; done
wait_for 120 round_running "$WORK/host.trace" 2 || fail "round 2 never ran"

kill -STOP "$PID_c2"
went_on_after "$WORK/host.trace" "$WORK/host.log" "slot .* silent for" 12 ||
  { kill -CONT "$PID_c2"; fail "the host did not drop the frozen client and go on within 12 s"; }
went_on=$WENT_ON
kill -CONT "$PID_c2"
awk -v t="$went_on" 'BEGIN { exit !(t < 12) }' || fail "the host went on only after $went_on s"
wait_exit "$PID_c2" 12
[ "$STATUS" = 0 ] || fail "the thawed client did not go back to the title ($STATUS)"

ended_ok "$LIMIT" "$PID_host" "$PID_c1" "$PID_c3"
[ "$(last_round "$WORK/host.trace")" -ge 3 ] || fail "the battle did not go on after the freeze"
same_trace "$WORK/host.trace" "$WORK/c1.trace" "$WORK/c3.trace"
n=$(lines "$WORK/c2.trace")
head -n "$n" "$WORK/host.trace" | cmp -s - "$WORK/c2.trace" || fail "the frozen client's frames differ from the host's"
echo "ok: the host went on $went_on s after the freeze; $(lines "$WORK/host.trace") identical frames"
