#!/usr/bin/env bash
# Clients join by host name and by IPv6 address and play three rounds with identical
# traces; a name that does not resolve fails cleanly, with the usual message.
. "$(dirname "$0")/lib.sh"

start host --host --clients 2 --bot 1 --rounds 3 --trace "$WORK/host.trace"
wait_for 30 listening || fail "host does not listen"
start byname --join localhost --bot 21 --trace "$WORK/byname.trace"
start byv6 --join "[::1]:$PORT" --bot 22 --trace "$WORK/byv6.trace"
ended_ok "$LIMIT" "$PID_host" "$PID_byname" "$PID_byv6"
[ "$(last_round "$WORK/host.trace")" -ge 3 ] || fail "fewer than three rounds"
same_trace "$WORK/host.trace" "$WORK/byname.trace" "$WORK/byv6.trace"

start nowhere --join no-such-host.invalid
wait_exit "$PID_nowhere" 60
[ "$STATUS" = 1 ] || fail "joining a name that does not resolve ended with $STATUS"
grep -q "cannot connect to no-such-host.invalid" "$WORK/nowhere.log" || fail "no message: $(cat "$WORK/nowhere.log")"
echo "ok: $(lines "$WORK/host.trace") identical frames by name and by IPv6; the unknown name refused"
