#!/usr/bin/env bash
# A router whose outside address is not the one the internet sees (a second translation
# further out, carrier-grade NAT): miniupnpd maps the host's port but tells it an outside
# address of 25.0.0.9, while the matchmaking server hears the host from 25.0.0.1. The host
# asks for the relay at once, without waiting for the server to find it unreachable, and
# is relayed. Skipped (with success) without root, nftables or miniupnpd.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/lib_router.sh"
need_miniupnpd
build_router

LOBBY=$((PORT + 10)) RELAY=$((PORT + 20))
ip netns exec "$NET_NS" "$GAME" --lobby-server --port "$LOBBY" --relay "$RELAY" >"$WORK/lobby.log" 2>&1 &
PIDS+=($!)
start_miniupnpd ext_ip=25.0.0.9
wait_for 30 listening_in "$NET_NS" "$LOBBY" || fail "the lobby server does not listen"
wait_for 30 grep -q "Listening for NAT-PMP" "$WORK/miniupnpd.log" || fail "miniupnpd did not start"

started=$(now_ms)
ip netns exec "$HOME_NS" "$GAME" --headless --host --port "$PORT" --port-mapping --lobby "25.0.0.2:$LOBBY" \
  >"$WORK/h.log" 2>&1 &
watch_game h $!
wait_for 60 grep -q "game relayed: 25.0.0.1 $PORT .* on port $RELAY" "$WORK/lobby.log" || fail "the host was never relayed"
relayed_ms=$(($(now_ms) - started))
grep -q "outside: 25.0.0.9 port $PORT" "$WORK/h.log" || fail "the router did not tell its other outside address"
grep -q "hears this game from 25.0.0.1, not from the router's outside address" "$WORK/h.log" ||
  fail "the host did not say why it asks for the relay"
grep -q "cannot reach this game" "$WORK/h.log" && fail "the host waited for the server to find it unreachable"
echo "ok: behind a second translation, from Host to relayed ${relayed_ms} ms"
