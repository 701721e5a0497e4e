#!/usr/bin/env bash
# The host is killed in the middle of a round: every client goes back to the title,
# which ends its scripted run with status 0.
. "$(dirname "$0")/lib.sh"

start host --host --clients 2 --bot 1 --trace "$WORK/host.trace"
wait_for 30 listening || fail "host does not listen"
for i in 1 2; do start "c$i" --join 127.0.0.1 --bot "$((i + 30))" --trace "$WORK/c$i.trace"; done

wait_for 120 round_running "$WORK/host.trace" 2 || fail "round 2 never ran"
kill -9 "$PID_host"
for p in "$PID_c1" "$PID_c2"; do
  wait_exit "$p" 60
  [ "$STATUS" = 0 ] || fail "client $p ended with $STATUS after the host vanished"
done
echo "ok"
