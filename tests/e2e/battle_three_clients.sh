#!/usr/bin/env bash
# A host and three bot clients play three rounds; every machine's trace is identical.
. "$(dirname "$0")/lib.sh"

start host --host --clients 3 --bot 1 --rounds 3 --trace "$WORK/host.trace"
wait_for 30 listening || fail "host does not listen"
for i in 1 2 3; do start "c$i" --join 127.0.0.1 --bot "$((i + 10))" --trace "$WORK/c$i.trace"; done

ended_ok "$LIMIT" "$PID_host" "$PID_c1" "$PID_c2" "$PID_c3"
[ "$(awk '{print $1}' "$WORK/host.trace" | sort -u | wc -l)" -ge 3 ] || fail "fewer than three rounds"
same_trace "$WORK/host.trace" "$WORK/c1.trace" "$WORK/c2.trace" "$WORK/c3.trace"
echo "ok: $(lines "$WORK/host.trace") identical frames"
