#!/usr/bin/env bash
# A connection that comes between rounds and sends nothing is no player: it holds no
# slot and nothing up, so the first round starts with the honest client while it is
# still there; once the silence limit has passed since it connected, the host closes it,
# as no departure, and the battle goes on.
. "$(dirname "$0")/lib.sh"
PEER=$(dirname "$GAME")/bad_peer
LIMIT_S=6

# Paced, so that the rounds outlast the silence limit.
start_paced host --host --clients 1 --bot 1 --rounds 2 --silence-limit "$LIMIT_S" --trace "$WORK/host.trace"
wait_for 30 listening || fail "host does not listen"
"$PEER" client-silent --port "$PORT" --limit 120 --hold 120 >"$WORK/peer.log" 2>&1 &
PID_peer=$!
PIDS+=($PID_peer)
wait_for 30 grep -q "connected" "$WORK/peer.log" || fail "the silent peer did not connect"
connected_at=$EPOCHREALTIME
start c1 --join 127.0.0.1 --bot 91 --trace "$WORK/c1.trace"
# A trace line seen while the peer is still there would be a round it did not hold.
both() { awk -v p="$(printf ':%04X' "$PORT")" '$2 ~ p"$" && $4 == "01" { n++ } END { exit n < 2 }' /proc/net/tcp; }
joined=0
started=0
while kill -0 "$PID_peer" 2>/dev/null; do
  both && kill -0 "$PID_peer" 2>/dev/null && joined=1
  [ -s "$WORK/host.trace" ] && kill -0 "$PID_peer" 2>/dev/null && started=1
  sleep 0.1
done
left_at=$EPOCHREALTIME
[ "$joined" = 1 ] || fail "the honest client did not join while the silent peer was there"
[ "$started" = 1 ] || fail "no round started while the silent peer was there: it held the host up"
wait_exit "$PID_peer" 30
[ "$STATUS" = 0 ] || fail "the silent peer ended with $STATUS: $(cat "$WORK/peer.log")"
grep -q "closed by the host" "$WORK/peer.log" || fail "the host did not close the silent peer: $(cat "$WORK/peer.log")"
held=$(awk -v a="$connected_at" -v b="$left_at" 'BEGIN { printf "%.1f", b - a }')
awk -v h="$held" -v l="$LIMIT_S" 'BEGIN { exit !(h >= l - 0.2 && h < l + 30) }' ||
  fail "the silent peer was closed after ${held} s, with a limit of $LIMIT_S s"

ended_ok "$LIMIT" "$PID_host" "$PID_c1"
[ "$(last_round "$WORK/host.trace")" -ge 2 ] || fail "the battle did not go on"
same_trace "$WORK/host.trace" "$WORK/c1.trace"
echo "ok: the silent peer closed after ${held} s; $(lines "$WORK/host.trace") identical frames after it"
