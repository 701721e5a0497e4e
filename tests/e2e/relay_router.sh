#!/usr/bin/env bash
# A home behind a router that forwards nothing (no miniupnpd): the matchmaking server on
# the "internet" side, started with a relay, finds the host unreachable and relays it;
# a client on the internet side finds the game listed once, relayed, with a round trip
# measured through the relay, joins it at the relay's address and port, and plays three
# rounds with an identical trace, the ability channel answered through the relay too.
# At home, where the game is heard on the local network as well, it is listed once there.
# Skipped (with success) without root or nftables.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/lib_router.sh"
build_router

LOBBY=$((PORT + 10)) RELAY=$((PORT + 20))
ip netns exec "$NET_NS" "$GAME" --lobby-server --port "$LOBBY" --relay "$RELAY-$((RELAY + 3))" >"$WORK/lobby.log" 2>&1 &
PIDS+=($!)
PID_lobby=$!
wait_for 30 listening_in "$NET_NS" "$LOBBY" || fail "the lobby server does not listen"

started=$(now_ms)
ip netns exec "$HOME_NS" "$GAME" --headless --no-pacing --host --port "$PORT" --lobby "25.0.0.2:$LOBBY" \
  --clients 1 --bot 1 --rounds 3 --trace "$WORK/h.trace" >"$WORK/h.log" 2>&1 &
watch_game h $!
wait_for 60 grep -q "game relayed: 25.0.0.1 $PORT .* on port $RELAY" "$WORK/lobby.log" || fail "the host was never relayed"
wait_for 30 grep -q "relays this game: players on the internet reach it at 25.0.0.2 port $RELAY" "$WORK/h.log" ||
  fail "the host was not told of its relay"
relayed_ms=$(($(now_ms) - started))
grep -q "game unreachable: 25.0.0.1 $PORT " "$WORK/lobby.log" || fail "relayed before the server found the game unreachable"

ip netns exec "$NET_NS" "$GAME" --find-games 3 --port 1 --lobby "25.0.0.2:$LOBBY" >"$WORK/found.txt" 2>/dev/null ||
  fail "--find-games failed"
[ "$(wc -l <"$WORK/found.txt")" = 1 ] || fail "the game is not listed once: $(cat "$WORK/found.txt")"
grep -Eq "^25\.0\.0\.2 $RELAY 1 open unreachable relayed [0-9]+ms .+" "$WORK/found.txt" ||
  fail "not listed relayed with a round trip: $(cat "$WORK/found.txt")"

# At home the same game is heard on the local network too, and is listed once, there.
ip netns exec "$HOME_NS" "$GAME" --find-games 3 --port "$PORT" --lobby "25.0.0.2:$LOBBY" >"$WORK/home.txt" 2>/dev/null ||
  fail "--find-games at home failed"
[ "$(wc -l <"$WORK/home.txt")" = 1 ] || fail "the game is not listed once at home: $(cat "$WORK/home.txt")"
grep -Eq "^127\.0\.0\.1 $PORT 1 open lan direct ([0-9]+ms|-) .+" "$WORK/home.txt" ||
  fail "not listed on the local network at home: $(cat "$WORK/home.txt")"

ip netns exec "$NET_NS" "$GAME" --headless --no-pacing --port "$RELAY" --join 25.0.0.2 --bot 41 --trace "$WORK/c.trace" \
  >"$WORK/c.log" 2>&1 &
watch_game c $!
ended_ok "$LIMIT" "$PID_h" "$PID_c"
[ "$(last_round "$WORK/h.trace")" -ge 3 ] || fail "fewer than three rounds"
same_trace "$WORK/h.trace" "$WORK/c.trace"
wait_for 30 grep -q "relay ends: 25.0.0.1 $PORT .* on port $RELAY" "$WORK/lobby.log" || fail "the relay outlived the host"
# The client's ability query and the lobby's round trip came through, and their answers.
read -r joined din dout < <(sed -n "s/.*relay ends: .* on port $RELAY (\([0-9]*\) connections, datagrams \([0-9]*\) in, \([0-9]*\) out)/\1 \2 \3/p" "$WORK/lobby.log")
[ "$joined" = 1 ] && [ "$din" -ge 2 ] && [ "$dout" -ge 2 ] || fail "the relay carried $joined connections, $din datagrams in and $dout out"
kill -0 "$PID_lobby" 2>/dev/null || fail "the lobby server died"
echo "ok: from Host to reachable through the relay ${relayed_ms} ms; listed once, relayed, $(awk '{ print $7 }' "$WORK/found.txt") round trip; three rounds through the relay with one trace"
