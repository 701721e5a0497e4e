#!/usr/bin/env bash
# A client plays a round, then stops reading and floods the host with requests: its
# answers pile up until the host drops it as a departure, and the honest machines play
# on with identical traces.
. "$(dirname "$0")/lib.sh"
PEER=$(dirname "$GAME")/bad_peer

start host --host --clients 2 --bot 1 --rounds 4 --trace "$WORK/host.trace"
wait_for 30 listening || fail "host does not listen"
start c1 --join 127.0.0.1 --bot 95 --trace "$WORK/c1.trace"
"$PEER" client-noread --port "$PORT" --limit "$LIMIT" >"$WORK/peer.log" 2>&1 &
PID_peer=$!
PIDS+=($PID_peer)
wait_exit "$PID_peer" "$LIMIT"
[ "$STATUS" = 0 ] || fail "the bad peer was not dropped ($STATUS): $(cat "$WORK/peer.log")"

ended_ok "$LIMIT" "$PID_host" "$PID_c1"
[ "$(last_round "$WORK/host.trace")" -ge 4 ] || fail "the battle did not go on"
same_trace "$WORK/host.trace" "$WORK/c1.trace"
echo "ok: $(lines "$WORK/host.trace") identical frames; $(tail -n 1 "$WORK/peer.log")"
