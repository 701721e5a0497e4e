#!/usr/bin/env bash
# Games on the local network, across network namespaces on a bridge: two hosts in two
# namespaces are both found by broadcast from a third; a killed host leaves the list
# within 6 s; the game found joins and plays three rounds with identical traces.
. "$(dirname "$0")/lib.sh"
make_namespaces 4

NS=$NS_1 start host --host --clients 1 --bot 1 --rounds 3 --trace "$WORK/host.trace"
NS=$NS_2 start other --host
wait_for 30 listening_in "$NS_1" "$PORT" || fail "the first host does not listen"
wait_for 30 listening_in "$NS_2" "$PORT" || fail "the second host does not listen"

NS=$NS_3 in_ns "$GAME" --find-games 3 --port "$PORT" >"$WORK/found.txt" 2>"$WORK/found.log" ||
  fail "--find-games failed: $(cat "$WORK/found.log")"
for a in "$ADDR_1" "$ADDR_2"; do
  grep -Eq "^$a $PORT 1 open .+" "$WORK/found.txt" || fail "$a is not listed: $(cat "$WORK/found.txt")"
done
[ "$(wc -l <"$WORK/found.txt")" = 2 ] || fail "games listed that do not exist: $(cat "$WORK/found.txt")"

# A lobby that keeps looking sees the second host go.
ip netns exec "$NS_3" "$GAME" --find-games 60 --port "$PORT" >"$WORK/watch.txt" 2>"$WORK/watch.log" &
WATCH=$!
PIDS+=($WATCH)
wait_for 20 grep -q "found $ADDR_2 $PORT" "$WORK/watch.log" || fail "the watching lobby never found $ADDR_2"
kill -9 "$PID_other"
killed=$(now_ms)
until grep -q "lost $ADDR_2 $PORT" "$WORK/watch.log"; do
  [ $(($(now_ms) - killed)) -le 6000 ] || fail "the killed host is still listed 6 s later"
  sleep 0.05
done
gone=$(( $(now_ms) - killed ))
grep -q "lost $ADDR_1" "$WORK/watch.log" && fail "the live host left the list"
kill -9 "$WATCH"

# The game found is joined by the address the lobby gave.
read -r address port _ < <(grep "^$ADDR_1 " "$WORK/found.txt")
NS=$NS_4 start client --join "$address:$port" --bot 11 --trace "$WORK/client.trace"
ended_ok "$LIMIT" "$PID_host" "$PID_client"
[ "$(last_round "$WORK/host.trace")" -ge 3 ] || fail "fewer than three rounds"
same_trace "$WORK/host.trace" "$WORK/client.trace"
echo "ok: both hosts found; the killed one gone after ${gone} ms; $(lines "$WORK/host.trace") identical frames"
