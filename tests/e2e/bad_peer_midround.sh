#!/usr/bin/env bash
# A hostile client in a battle with two honest bots: besides its inputs it sends, while
# each round runs, profiles and choices (which would respawn or restate its player at a
# different frame on each machine), out-of-range slots, body type 255, names with no
# terminator, unknown kinds and commands, junk and packets cut in two at every boundary.
# The honest machines' traces stay identical and all of them end normally.
. "$(dirname "$0")/lib.sh"
PEER=$(dirname "$GAME")/bad_peer

start host --host --clients 3 --bot 1 --rounds 3 --trace "$WORK/host.trace"
wait_for 30 listening || fail "host does not listen"
for i in 1 2; do start "c$i" --join 127.0.0.1 --bot "$((i + 60))" --trace "$WORK/c$i.trace"; done
"$PEER" client-midround --port "$PORT" --limit "$LIMIT" --seed 7 >"$WORK/peer.log" 2>&1 &
PID_peer=$!
PIDS+=($PID_peer)

ended_ok "$LIMIT" "$PID_host" "$PID_c1" "$PID_c2"
wait_exit "$PID_peer" 30
[ "$STATUS" = 0 ] || fail "the bad peer ended with $STATUS: $(cat "$WORK/peer.log")"
[ "$(last_round "$WORK/host.trace")" -ge 3 ] || fail "fewer than three rounds"
same_trace "$WORK/host.trace" "$WORK/c1.trace" "$WORK/c2.trace"
echo "ok: $(lines "$WORK/host.trace") identical frames; $(cat "$WORK/peer.log")"
