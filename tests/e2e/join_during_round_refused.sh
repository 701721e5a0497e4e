#!/usr/bin/env bash
# A client that connects while a round runs is refused; the battle goes on unchanged.
# The host keeps the game's pace (the client follows it), so that a round lasts seconds
# and the late client's start-up falls inside it even on a loaded machine.
. "$(dirname "$0")/lib.sh"

start_paced host --host --clients 1 --bot 1 --rounds 2 --trace "$WORK/host.trace"
wait_for 30 listening || fail "host does not listen"
start c1 --join 127.0.0.1 --bot 51 --trace "$WORK/c1.trace"
wait_for 120 round_running "$WORK/host.trace" 1 || fail "no round ran"
start late --join 127.0.0.1 --bot 52 --trace "$WORK/late.trace"
wait_exit "$PID_late" 60
[ "$STATUS" = 5 ] || fail "the late client ended with $STATUS, not 5 (its battle never began)"
[ -s "$WORK/late.trace" ] && fail "the late client played"
ended_ok "$LIMIT" "$PID_host" "$PID_c1"
same_trace "$WORK/host.trace" "$WORK/c1.trace"
echo "ok"
