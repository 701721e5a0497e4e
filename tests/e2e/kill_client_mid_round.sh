#!/usr/bin/env bash
# One of three clients is killed in the middle of a round; the host and the two others
# go on playing, and their traces stay identical.
. "$(dirname "$0")/lib.sh"

start host --host --clients 3 --bot 1 --rounds 5 --trace "$WORK/host.trace"
wait_for 30 listening || fail "host does not listen"
for i in 1 2 3; do start "c$i" --join 127.0.0.1 --bot "$((i + 20))" --trace "$WORK/c$i.trace"; done

wait_for 120 round_running "$WORK/host.trace" 2 || fail "round 2 never ran"
kill -9 "$PID_c2"
killed_at=$(tail -n 1 "$WORK/host.trace")

ended_ok "$LIMIT" "$PID_host" "$PID_c1" "$PID_c3"
[ "$(last_round "$WORK/host.trace")" -ge 3 ] || fail "the battle did not go on after the kill"
same_trace "$WORK/host.trace" "$WORK/c1.trace" "$WORK/c3.trace"
echo "ok: killed at '$killed_at', $(lines "$WORK/host.trace") identical frames"
