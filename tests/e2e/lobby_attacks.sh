#!/usr/bin/env bash
# The matchmaking server under attack from many source addresses, each attack small and
# bounded, inside a namespace of the run's own (its loopback carries 198.18.1.1 to
# 198.18.1.100 for the attackers):
# - a slow attack, 40 addresses x 8 connections each sending a byte every 2 s and
#   coming back the moment they are closed: a host that starts during it is listed;
# - a flood, 100 addresses x 20 connections held without a word and opened again when
#   closed: a host that starts during it is listed;
# - list requests as fast as one source can ask: a few a second are answered;
# - a host whose announcement is not taken (its address holds all it may) is told.
. "$(dirname "$0")/lib.sh"
FLOOD=$(dirname "$GAME")/lobby_flood
make_namespaces 1
export NS=$NS_1
LOBBY=$((PORT + 10))
{
  for i in $(seq 1 100) 200; do echo "addr add 198.18.1.$i/32 dev lo"; done
} | ip -n "$NS" -batch - || fail "cannot give the namespace its attackers' addresses"

ip netns exec "$NS" "$GAME" --lobby-server --port "$LOBBY" >"$WORK/lobby.log" 2>&1 &
PID_lobby=$!
PIDS+=($PID_lobby)
wait_for 30 listening_in "$NS" "$LOBBY" || fail "the lobby server does not listen"

appeared() { grep -q "game appears: 127.0.0.1 $1 " "$WORK/lobby.log"; }
# list FILE: what a lobby learns from the server alone (its own port finds no game here).
list() { in_ns "$GAME" --find-games 2 --port 1 --lobby "127.0.0.1:$LOBBY" >"$1" 2>"$1.err"; }
listed() { grep -Eq "^127\.0\.0\.1 $2 1 open .+" "$1"; }

# attack NAME SECONDS ARGS...: lobby_flood from 198.18.1.1 on; then a host starts, and is to be announced and listed while it lasts.
# Sets SEEN_NAME to the seconds from the host's start to its listing, or "never".
attack() {
  local name=$1 hold=$2 port=$((PORT + ${#PIDS[@]}))
  shift 2
  ip netns exec "$NS" "$FLOOD" --port "$LOBBY" --bind 198.18.1.1 --to 127.0.0.1 --hold "$hold" \
    --limit $((hold + 20)) "$@" >"$WORK/$name.log" 2>&1 &
  local flood=$!
  PIDS+=($flood)
  wait_for 30 grep -q "opened" "$WORK/$name.log" || fail "the $name attack never started: $(cat "$WORK/$name.log")"
  sleep 1  # the attack holds what it can
  local start=$SECONDS
  ip netns exec "$NS" "$GAME" --headless --host --port "$port" --lobby "127.0.0.1:$LOBBY" >"$WORK/host-$name.log" 2>&1 &
  PIDS+=($!)
  local seen=never
  if wait_for $((hold - 4)) appeared "$port"; then
    list "$WORK/$name.txt"
    kill -0 "$flood" 2>/dev/null || fail "the $name attack was over before the lobby asked"
    listed "$WORK/$name.txt" "$port" && seen=$((SECONDS - start))
  fi
  eval "SEEN_$name=$seen"
  wait_exit "$flood" $((hold + 30))
  [ "$STATUS" = 0 ] || fail "the $name attack ended with $STATUS"
}

attack slow 14 --mode slow --sources 40 --per-source 8
attack flood 10 --mode burst --sources 100 --per-source 20
kill -0 "$PID_lobby" 2>/dev/null || fail "the lobby server died"
[ "$SEEN_slow" != never ] || fail "during the slow attack the new host was never listed: $(cat "$WORK/slow.log")"
[ "$SEEN_flood" != never ] || fail "during the flood the new host was never listed: $(cat "$WORK/flood.log")"

# One source asking for the list without a pause, for 3 s: its newcomer's two, then two
# a second (and a little for the clock's grain).
ip netns exec "$NS" "$FLOOD" --port "$LOBBY" --bind 198.18.1.200 --to 127.0.0.1 --mode lists --hold 3 --limit 20 \
  >"$WORK/lists.log" 2>&1 || fail "the list requests failed: $(cat "$WORK/lists.log")"
read -r _ answered _ _ asked _ <"$WORK/lists.log"
[ "${answered:-0}" -ge 1 ] && [ "$answered" -le 10 ] || fail "a source asking without a pause had $answered of $asked answered in 3 s"
list "$WORK/after.txt"
[ "$(grep -c '^127\.0\.0\.1 ' "$WORK/after.txt")" -ge 2 ] || fail "the hosts are not listed after the attacks: $(cat "$WORK/after.txt")"

# The hosts' own address filled to its bound by announcements from it: the next host is told.
# On a loaded machine the server may close some of a burst's connections unread (its
# budget drops the oldest unfinished), so the burst is repeated until the address holds
# its bound; and again every 2 s after, so that no fake is forgotten and its place taken
# by the host however slowly the host starts.
announce_fakes() { ip netns exec "$NS" "$FLOOD" --port "$LOBBY" --bind 127.0.0.1 --mode announce --limit 20 >"$WORK/announce.log" 2>&1; }
full=0
for _ in $(seq 20); do
  announce_fakes || fail "the announcements failed"
  list "$WORK/full.txt"
  [ "$(grep -c '^127\.0\.0\.1 ' "$WORK/full.txt")" -ge 16 ] && full=1 && break
done
[ "$full" = 1 ] || fail "the address never held its bound of games: $(cat "$WORK/full.txt")"
(
  while :; do
    announce_fakes
    sleep 2
  done
) &
PIDS+=($!)
ip netns exec "$NS" "$GAME" --headless --host --port "$((PORT + 99))" --lobby "127.0.0.1:$LOBBY" >"$WORK/refused.log" 2>&1 &
PIDS+=($!)
wait_for 30 grep -q "does not list this game" "$WORK/refused.log" || fail "the host whose announcement was refused was not told"
appeared "$((PORT + 99))" && fail "a host past its address's bound was listed"
echo "ok: listed ${SEEN_slow} s after starting during the slow attack ($(tail -n 1 "$WORK/slow.log")), ${SEEN_flood} s during the flood ($(tail -n 1 "$WORK/flood.log")); one source's list requests: $answered answered of $asked in 3 s; a refused host told"
