#!/usr/bin/env bash
# Two hostile clients make choices no honest client makes: one takes part without ever
# sending a profile, the other asks to be dying between rounds. The host takes neither,
# so honest clients that join after each choice see the same battle as those there
# before: every trace is the host's (the latest newcomer's from its first round on).
. "$(dirname "$0")/lib.sh"
PEER=$(dirname "$GAME")/bad_peer
established() { awk -v p="$(printf ':%04X' "$PORT")" '$2 ~ p"$" && $4 == "01" { n++ } END { exit n < 1 }' /proc/net/tcp; }

start host --host --clients 2 --bot 1 --rounds 3 --trace "$WORK/host.trace"
wait_for 30 listening || fail "host does not listen"
start c1 --join 127.0.0.1 --bot 71 --trace "$WORK/c1.trace"
wait_for 30 established || fail "the first client did not connect"
"$PEER" client-stale --port "$PORT" --limit "$LIMIT" >"$WORK/peer.log" 2>&1 &
PID_peer=$!
PIDS+=($PID_peer)
wait_for 60 grep -q "newcomer 1" "$WORK/peer.log" || fail "the bad peer did not get in: $(cat "$WORK/peer.log")"
start c2 --join 127.0.0.1 --bot 72 --trace "$WORK/c2.trace"
wait_for 120 grep -q "newcomer 2" "$WORK/peer.log" || fail "round 1 did not end: $(cat "$WORK/peer.log")"
start c3 --join 127.0.0.1 --bot 73 --trace "$WORK/c3.trace"

ended_ok "$LIMIT" "$PID_host" "$PID_c1" "$PID_c2" "$PID_c3"
wait_exit "$PID_peer" 30
[ "$STATUS" = 0 ] || fail "the bad peer ended with $STATUS: $(cat "$WORK/peer.log")"
[ "$(last_round "$WORK/host.trace")" -ge 3 ] || fail "fewer than three rounds"
same_trace "$WORK/host.trace" "$WORK/c1.trace" "$WORK/c2.trace"
awk '$1 >= 2 { print $1 - 1, $2, $3 }' "$WORK/host.trace" >"$WORK/host-from-2.trace"
same_trace "$WORK/host-from-2.trace" "$WORK/c3.trace"
echo "ok: $(lines "$WORK/host.trace") identical frames; $(tail -n 1 "$WORK/peer.log")"
