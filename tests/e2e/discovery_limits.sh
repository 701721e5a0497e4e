#!/usr/bin/env bash
# The host's answers to lobbies under attack, inside a namespace of the run's own with
# its loopback alone (198.18.1.1 to 198.18.1.71 on it for the attackers):
# - one source that 70 others push out of the answer limiter's table between its bursts
#   gets no more than newcomers get together, and all of them no more than the host's
#   budget over all sources;
# - queries forged with a lobby's address (25 a second, tokens of their own) do not keep
#   that lobby from listing the game: found within a few seconds and never lost.
. "$(dirname "$0")/lib.sh"
FLOOD=$(dirname "$GAME")/lobby_flood
make_namespaces 1
export NS=$NS_1
ip -n "$NS" link set eth0 down
{
  for i in $(seq 1 71); do echo "addr add 198.18.1.$i/32 dev lo"; done
} | ip -n "$NS" -batch - || fail "cannot give the namespace its attackers' addresses"
start_paced host --host
wait_for 30 listening_in "$NS" "$PORT" || fail "the host does not listen"

ip netns exec "$NS" "$FLOOD" --mode queries --port "$PORT" --bind 198.18.1.1 --sources 71 --to 127.0.0.1 --hold 5 \
  --limit 20 >"$WORK/queries.log" 2>&1 || fail "the queries failed: $(cat "$WORK/queries.log")"
read -r _ victim _ _ _ all _ <"$WORK/queries.log"
# 8 newcomers a second, 32 answers a second over all; a second's grain on either side.
[ "$victim" -le 50 ] || fail "one source pushed out and back got $victim answers in 5 s: $(cat "$WORK/queries.log")"
[ "$all" -le 200 ] || fail "all sources got $all answers in 5 s"

# The lobby asks every address of the loopback: with the attackers' gone, only 127.0.0.1.
{
  for i in $(seq 1 71); do echo "addr del 198.18.1.$i/32 dev lo"; done
} | ip -n "$NS" -batch - || fail "cannot take the attackers' addresses away"
ip netns exec "$NS" "$FLOOD" --mode forge --port "$PORT" --bind 127.0.0.1 --to 127.0.0.1 --hold 12 --limit 30 \
  >"$WORK/forge.log" 2>&1 &
PID_forge=$!
PIDS+=($PID_forge)
sleep 1
in_ns "$GAME" --find-games 10 --port "$PORT" >"$WORK/found.txt" 2>"$WORK/found.err"
kill -0 "$PID_forge" 2>/dev/null || fail "the forged queries ended before the lobby did"
grep -q "found 127.0.0.1 $PORT" "$WORK/found.err" || fail "the lobby never listed the game under forged queries"
grep -q "lost 127.0.0.1 $PORT" "$WORK/found.err" && fail "the lobby lost the game under forged queries: $(cat "$WORK/found.err")"
grep -Eq "^127\.0\.0\.1 $PORT " "$WORK/found.txt" || fail "the game is not listed at the end: $(cat "$WORK/found.txt")"
wait_exit "$PID_forge" 20
echo "ok: $(cat "$WORK/queries.log"); the lobby kept the game for 10 s beside 25 forged queries a second"
