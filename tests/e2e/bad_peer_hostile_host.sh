#!/usr/bin/env bash
# Our client joins a hostile host that sends a field with no border holding every tile
# code, item kinds 0..255, profiles with body type 255, names with no terminator and
# slots out of range, choices no host makes, unknown kinds and commands, and every
# packet cut in two; it runs rounds on that (up to three: a round that random buttons
# do not end, or one whose input set the junk took along, is given up by the host),
# and ends normally when the host leaves in the middle of a packet.
. "$(dirname "$0")/lib.sh"
PEER=$(dirname "$GAME")/bad_peer

"$PEER" host-hostile --port "$PORT" --limit "$LIMIT" --seed 3 >"$WORK/peer.log" 2>&1 &
PID_peer=$!
PIDS+=($PID_peer)
wait_for 30 listening || fail "the hostile host does not listen"
start c1 --join 127.0.0.1 --bot 5 --trace "$WORK/c1.trace"
wait_exit "$PID_peer" "$LIMIT"
[ "$STATUS" = 0 ] || fail "the hostile host ended with $STATUS: $(cat "$WORK/peer.log")"
wait_exit "$PID_c1" 60
[ "$STATUS" = 0 ] || fail "the client ended with $STATUS"
rounds=$(awk '{ print $1 }' "$WORK/c1.trace" | sort -u | wc -l)
[ "$rounds" -ge 1 ] || fail "the client ran no round: $(cat "$WORK/peer.log")"
echo "ok: the client ran $(lines "$WORK/c1.trace") frames in $rounds rounds; $(cat "$WORK/peer.log" | tail -n 1)"
