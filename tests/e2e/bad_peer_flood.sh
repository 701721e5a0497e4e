#!/usr/bin/env bash
# 200 connections within a second, each sending nothing, a profile cut short, junk, or a
# profile and a request, while two honest clients play: the host closes every one it
# has no free slot for, those it admitted between rounds leave again, and the honest
# machines play on with identical traces.
. "$(dirname "$0")/lib.sh"
PEER=$(dirname "$GAME")/bad_peer

start host --host --clients 2 --bot 1 --rounds 4 --trace "$WORK/host.trace"
wait_for 30 listening || fail "host does not listen"
for i in 1 2; do start "c$i" --join 127.0.0.1 --bot "$((i + 80))" --trace "$WORK/c$i.trace"; done
wait_for 120 round_running "$WORK/host.trace" 1 || fail "no round ran"
"$PEER" client-flood --port "$PORT" --limit 60 --hold 30 >"$WORK/peer.log" 2>&1
[ $? = 0 ] || fail "the bad peer failed: $(cat "$WORK/peer.log")"
read -r connected closed <<<"$(awk '/^flood:/ { print $2, $4 }' "$WORK/peer.log")"
# Seven client slots were free at most; every other connection was closed at once.
[ "$closed" -ge $((connected - 7)) ] || fail "only $closed of $connected connections were closed by the host"

ended_ok "$LIMIT" "$PID_host" "$PID_c1" "$PID_c2"
[ "$(last_round "$WORK/host.trace")" -ge 4 ] || fail "the battle did not go on"
same_trace "$WORK/host.trace" "$WORK/c1.trace" "$WORK/c2.trace"
echo "ok: $(lines "$WORK/host.trace") identical frames; $(cat "$WORK/peer.log")"
