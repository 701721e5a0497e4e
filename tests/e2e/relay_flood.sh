#!/usr/bin/env bash
# Two games at home behind a router that forwards nothing, both relayed by the
# matchmaking server. One game's relay port is flooded from the internet side with
# connections and datagrams of junk while a client joins the other through its relay and
# plays three rounds: its trace is the host's; the flood reached its own game, and
# most of its connections were refused at once (a game holds 10).
# Skipped (with success) without root or nftables.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/lib_router.sh"
FLOOD=$(dirname "$GAME")/relay_flood
build_router

LOBBY=$((PORT + 10)) RELAY=$((PORT + 20)) OTHER=$((PORT + 1))
ip netns exec "$NET_NS" "$GAME" --lobby-server --port "$LOBBY" --relay "$RELAY-$((RELAY + 3))" >"$WORK/lobby.log" 2>&1 &
PIDS+=($!)
PID_lobby=$!
wait_for 30 listening_in "$NET_NS" "$LOBBY" || fail "the lobby server does not listen"
relay_port() { sed -n "s/.*game relayed: 25\.0\.0\.1 $1 .* on port \([0-9]*\)$/\1/p" "$WORK/lobby.log" | tail -n 1; }
relayed() { [ -n "$(relay_port "$1")" ]; }

ip netns exec "$HOME_NS" "$GAME" --headless --host --port "$OTHER" --lobby "25.0.0.2:$LOBBY" --clients 1 --bot 2 \
  >"$WORK/flooded.log" 2>&1 &
watch_game flooded $!
ip netns exec "$HOME_NS" "$GAME" --headless --no-pacing --host --port "$PORT" --lobby "25.0.0.2:$LOBBY" \
  --clients 1 --bot 1 --rounds 3 --trace "$WORK/h.trace" >"$WORK/h.log" 2>&1 &
watch_game h $!
wait_for 60 relayed "$OTHER" || fail "the game to flood was never relayed"
wait_for 60 relayed "$PORT" || fail "the game to play was never relayed"

ip netns exec "$NET_NS" "$FLOOD" --to 25.0.0.2 --port "$(relay_port "$OTHER")" --hold 60 >"$WORK/flood.out" 2>&1 &
PIDS+=($!)
PID_flood=$!
sleep 1  # the flood under way before the client joins
ip netns exec "$NET_NS" "$GAME" --headless --no-pacing --port "$(relay_port "$PORT")" --join 25.0.0.2 --bot 41 \
  --trace "$WORK/c.trace" >"$WORK/c.log" 2>&1 &
watch_game c $!
ended_ok "$LIMIT" "$PID_h" "$PID_c"
kill -0 "$PID_flood" 2>/dev/null || fail "the flood ended before the game: $(cat "$WORK/flood.out")"
[ "$(last_round "$WORK/h.trace")" -ge 3 ] || fail "fewer than three rounds"
same_trace "$WORK/h.trace" "$WORK/c.trace"
kill "$PID_flood" "$PID_flooded"
wait_exit "$PID_flood" 30
wait_for 30 grep -q "relay ends: 25.0.0.1 $OTHER " "$WORK/lobby.log" || fail "the flooded game's relay outlived its host"
joined=$(sed -n "s/.*relay ends: 25\.0\.0\.1 $OTHER .* (\([0-9]*\) connections.*/\1/p" "$WORK/lobby.log")
opened=$(sed -n 's/^flood: \([0-9]*\) opened.*/\1/p' "$WORK/flood.out")
[ "${joined:-0}" -ge 1 ] || fail "the flood never reached its game's host"
[ "${opened:-0}" -gt $((10 * joined)) ] || fail "the flood opened ${opened:-0} connections, $joined of them joined"
kill -0 "$PID_lobby" 2>/dev/null || fail "the lobby server died"
echo "ok: three rounds through the relay with one trace while the other game's port was flooded ($(cat "$WORK/flood.out"); $joined joined to its host)"
