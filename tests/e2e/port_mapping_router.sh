#!/usr/bin/env bash
# A home behind a router: a namespace doing address translation (nftables masquerade)
# and running miniupnpd (nftables back end, UPnP IGD and NAT-PMP), a host at home, and a
# matchmaking server and a client on the "internet" side. The host asks the router to
# forward its port (--port-mapping, as a scripted run must), the server finds it
# reachable at the router's address, the client joins it there and plays three rounds
# with an identical trace, and the mapping is gone from the router once the host ends.
# The same router without miniupnpd: the server finds the host unreachable, and the
# host says so.
# The network is lib_router.sh's.
# Skipped (with success) without root, nftables or miniupnpd (MINIUPNPD names another).
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/lib_router.sh"
need_miniupnpd
build_router
forwarded() { ip netns exec "$ROUTER_NS" nft list chain inet home prerouting_miniupnpd | grep -q "dport $PORT "; }

LOBBY=$((PORT + 10))
ip netns exec "$NET_NS" "$GAME" --lobby-server --port "$LOBBY" >"$WORK/lobby.log" 2>&1 &
PIDS+=($!)
PID_lobby=$!
start_miniupnpd
wait_for 30 listening_in "$NET_NS" "$LOBBY" || fail "the lobby server does not listen"
wait_for 30 grep -q "Listening for NAT-PMP" "$WORK/miniupnpd.log" || fail "miniupnpd did not start"

logged() { grep -q "game $1: 25.0.0.1 $PORT " "$WORK/lobby.log"; }
started=$(now_ms)
ip netns exec "$HOME_NS" "$GAME" --headless --host --port "$PORT" --port-mapping --lobby "25.0.0.2:$LOBBY" \
  --clients 1 --bot 1 --rounds 3 --trace "$WORK/h.trace" >"$WORK/h.log" 2>&1 &
watch_game h $!
wait_for 60 logged reachable || fail "the mapped host was never found reachable"
reachable_ms=$(($(now_ms) - started))
logged unreachable && fail "the mapped host was found unreachable first"
forwarded || fail "the router forwards nothing: $(ip netns exec "$ROUTER_NS" nft list chain inet home prerouting_miniupnpd)"
ip netns exec "$NET_NS" "$GAME" --find-games 2 --port 1 --lobby "25.0.0.2:$LOBBY" >"$WORK/found.txt" 2>/dev/null ||
  fail "--find-games failed"
grep -Eq "^25\.0\.0\.1 $PORT 1 open reachable mapped .+" "$WORK/found.txt" || fail "not listed reachable by the forwarded port: $(cat "$WORK/found.txt")"
# The client joins the game where the list has it: the router's address.
ip netns exec "$NET_NS" "$GAME" --headless --port "$PORT" --join 25.0.0.1 --bot 41 --trace "$WORK/c.trace" \
  >"$WORK/c.log" 2>&1 &
watch_game c $!
ended_ok "$LIMIT" "$PID_h" "$PID_c"
[ "$(last_round "$WORK/h.trace")" -ge 3 ] || fail "fewer than three rounds"
same_trace "$WORK/h.trace" "$WORK/c.trace"
grep -q "the router forwards port $PORT (outside: 25.0.0.1 port $PORT" "$WORK/h.log" || fail "the host did not say what it mapped"
forwarded && fail "the mapping is still on the router after the host ended"
grep -q "no longer forwards port $PORT" "$WORK/h.log" || fail "the host did not remove its mapping"

# The same router without miniupnpd.
kill "$PID_upnpd"
wait_exit "$PID_upnpd" 30
PORT=$((PORT + 1))
started=$(now_ms)
ip netns exec "$HOME_NS" "$GAME" --headless --host --port "$PORT" --port-mapping --lobby "25.0.0.2:$LOBBY" \
  >"$WORK/h2.log" 2>&1 &
watch_game h2 $!
wait_for 60 logged unreachable || fail "the host behind a router that maps nothing was never found unreachable"
unreachable_ms=$(($(now_ms) - started))
wait_for 30 grep -q "players on the internet cannot reach it" "$WORK/h2.log" || fail "the unreachable host was never told"
grep -q "no router forwards port $PORT" "$WORK/h2.log" || fail "the host did not say that no router forwards its port"
kill -0 "$PID_lobby" 2>/dev/null || fail "the lobby server died"
echo "ok: from Host to reachable through the router ${reachable_ms} ms, three rounds joined from outside with one trace, the mapping removed; without miniupnpd unreachable after ${unreachable_ms} ms"
