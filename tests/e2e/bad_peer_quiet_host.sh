#!/usr/bin/env bash
# Our client against two hosts that take no part: one reads everything and sends
# nothing, so the client goes on asking for its slot frame after frame (here until its
# frame limit); one never reads and floods it with grids, so the client's answers pile
# up until it drops the connection as a departure and ends (its battle never began).
. "$(dirname "$0")/lib.sh"
PEER=$(dirname "$GAME")/bad_peer

"$PEER" host-silent --port "$PORT" --limit 60 --hold 30 >"$WORK/silent.log" 2>&1 &
PID_silent=$!
PIDS+=($PID_silent)
wait_for 30 listening || fail "the silent host does not listen"
start c1 --join 127.0.0.1 --frames 600
wait_exit "$PID_c1" 60
[ "$STATUS" = 0 ] || fail "the client of the silent host ended with $STATUS"
wait_exit "$PID_silent" 30
[ "$STATUS" = 0 ] || fail "the silent host ended with $STATUS"
# One request for the slot in nearly every frame: the client never stopped.
asked=$(awk '/^silent host:/ { print int($3 / 48) }' "$WORK/silent.log")
[ "${asked:-0}" -ge 500 ] || fail "the client asked for its slot ${asked:-0} times in 600 frames"

"$PEER" host-noread --port "$PORT" --limit 60 >"$WORK/noread.log" 2>&1 &
PID_noread=$!
PIDS+=($PID_noread)
wait_for 30 listening || fail "the host that does not read does not listen"
start c2 --join 127.0.0.1
wait_exit "$PID_c2" 60
# No round ever began, so the client says its battle never started.
[ "$STATUS" = 5 ] || fail "the client of the host that does not read ended with $STATUS, not 5"
wait_exit "$PID_noread" 30
[ "$STATUS" = 0 ] || fail "the host that does not read saw the client stay: $(cat "$WORK/noread.log")"
echo "ok: the silent host was asked $asked times; $(tail -n 1 "$WORK/noread.log")"
