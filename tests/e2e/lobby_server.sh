#!/usr/bin/env bash
# The matchmaking server on loopback: three headless hosts announcing to it are listed
# at their ports; a killed one is forgotten (15 s without an announcement); a peer that
# floods it with junk, too many games and 2,000 connections leaves the others listed.
# It all runs on the loopback of a namespace of its own, so that the lobby's broadcasts
# reach no network outside the test.
. "$(dirname "$0")/lib.sh"
FLOOD=$(dirname "$GAME")/lobby_flood
make_namespaces 1
export NS=$NS_1
LOBBY=$((PORT + 10))

ip netns exec "$NS" "$GAME" --lobby-server --port "$LOBBY" >"$WORK/lobby.log" 2>&1 &
PID_lobby=$!
PIDS+=($PID_lobby)
wait_for 30 listening_in "$NS" "$LOBBY" || fail "the lobby server does not listen"
for i in 1 2 3; do
  ip netns exec "$NS" "$GAME" --headless --host --port "$((PORT + i))" --lobby "127.0.0.1:$LOBBY" >"$WORK/h$i.log" 2>&1 &
  eval "PID_h$i=$!"
  PIDS+=($!)
done

appeared() { [ "$(grep -c "game appears: 127.0.0.1 $((PORT + $1)) " "$WORK/lobby.log")" -ge 1 ]; }
for i in 1 2 3; do wait_for 60 appeared "$i" || fail "host $i was never listed"; done

# list FILE: what a lobby learns from the server alone (its own port finds no game here).
list() { in_ns "$GAME" --find-games 2 --port 1 --lobby "127.0.0.1:$LOBBY" >"$1" 2>/dev/null || fail "--find-games failed"; }
listed() { grep -Eq "^127\.0\.0\.1 $2 1 open .+" "$1"; }

list "$WORK/three.txt"
for i in 1 2 3; do listed "$WORK/three.txt" "$((PORT + i))" || fail "host $i missing: $(cat "$WORK/three.txt")"; done
[ "$(wc -l <"$WORK/three.txt")" = 3 ] || fail "not three games: $(cat "$WORK/three.txt")"

# Meanwhile a connection that begins a request and never finishes it is closed after 10 s.
ip netns exec "$NS" bash -c 'exec 5<>"/dev/tcp/127.0.0.1/$1" || exit 1; printf KBLM >&5
  start=$SECONDS; timeout 40 cat <&5 >/dev/null; echo $((SECONDS - start))' idle "$LOBBY" >"$WORK/idle.txt" 2>&1 &
PID_idle=$!
PIDS+=($PID_idle)
kill -9 "$PID_h2"
killed=$SECONDS
wait_for 40 grep -q "game goes: 127.0.0.1 $((PORT + 2)) " "$WORK/lobby.log" || fail "the killed host is still listed"
forgot=$((SECONDS - killed))
list "$WORK/two.txt"
listed "$WORK/two.txt" "$((PORT + 2))" && fail "the killed host is still in the list"
for i in 1 3; do listed "$WORK/two.txt" "$((PORT + i))" || fail "host $i went with the killed one"; done

wait_exit "$PID_idle" 60
idle=$(cat "$WORK/idle.txt")
[ "$idle" -ge 9 ] && [ "$idle" -le 30 ] || fail "a half-sent request was closed after $idle s, not 10"

# The flood, from another loopback address; the list is asked for while it holds its
# 2,000 connections and after it has gone.
ip netns exec "$NS" "$FLOOD" --port "$LOBBY" --bind 127.0.0.2 --hold 6 --limit 120 >"$WORK/flood.log" 2>&1 &
PID_flood=$!
PIDS+=($PID_flood)
wait_for 100 grep -q "^flood:" "$WORK/flood.log" || fail "the flood never started: $(cat "$WORK/flood.log")"
list "$WORK/during.txt"
wait_exit "$PID_flood" 60
[ "$STATUS" = 0 ] || fail "the flooding peer ended with $STATUS"
list "$WORK/after.txt"
kill -0 "$PID_lobby" 2>/dev/null || fail "the lobby server died"
for f in during after; do
  for i in 1 3; do listed "$WORK/$f.txt" "$((PORT + i))" || fail "host $i missing $f the flood: $(cat "$WORK/$f.txt")"; done
  flooder=$(grep -c "^127\.0\.0\.2 " "$WORK/$f.txt")
  [ "$flooder" -le 16 ] || fail "$flooder games of one source listed"
  grep -q "1\.2\.3\.4" "$WORK/$f.txt" && fail "a claimed address was listed"
done
echo "ok: three listed; the killed one forgotten after ${forgot} s; a half request closed after ${idle} s; $(tr '\n' ';' <"$WORK/flood.log") others still listed"
