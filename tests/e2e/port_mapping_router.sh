#!/usr/bin/env bash
# A home behind a router: a namespace doing address translation (nftables masquerade)
# and running miniupnpd (nftables back end, UPnP IGD and NAT-PMP), a host at home, and a
# matchmaking server and a client on the "internet" side. The host asks the router to
# forward its port (--port-mapping, as a scripted run must), the server finds it
# reachable at the router's address, the client joins it there and plays three rounds
# with an identical trace, and the mapping is gone from the router once the host ends.
# The same router without miniupnpd: the server finds the host unreachable, and the
# host says so.
#
# The outside network is 25.0.0.0/24, in namespaces of the test's own: miniupnpd forwards
# nothing on an outside address it knows to be reserved (198.18.0.0/15 among them).
# Skipped (with success) without root, nftables or miniupnpd (MINIUPNPD names another).
. "$(dirname "$0")/lib.sh"
MINIUPNPD=${MINIUPNPD:-$(type -P miniupnpd || echo /usr/sbin/miniupnpd)}
skip() {
  echo "skipped: $*"
  exit 0
}
[ "$(id -u)" = 0 ] || skip "network namespaces need root"
type -P nft >/dev/null || skip "nft is not installed"
[ -x "$MINIUPNPD" ] || skip "miniupnpd is not installed (Debian: miniupnpd-nftables)"
"$MINIUPNPD" --version 2>&1 | grep -q nftables || skip "$MINIUPNPD is not built for nftables"

TAG=kbmap$$
HOME_NS=$TAG-home ROUTER_NS=$TAG-router NET_NS=$TAG-net
remove_namespaces() {
  local ns p
  for ns in "$HOME_NS" "$ROUTER_NS" "$NET_NS"; do
    for p in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$p" 2>/dev/null; done
    ip netns del "$ns" 2>/dev/null
  done
}
trap 'remove_namespaces; cleanup' EXIT
trap 'exit 1' INT TERM HUP
for ns in "$HOME_NS" "$ROUTER_NS" "$NET_NS"; do
  ip netns add "$ns" || skip "cannot make a network namespace here"
  ip -n "$ns" link set lo up
done
ip -n "$HOME_NS" link add eth0 type veth peer name lan netns "$ROUTER_NS" &&
  ip -n "$NET_NS" link add eth0 type veth peer name wan netns "$ROUTER_NS" &&
  ip -n "$HOME_NS" addr add 192.168.77.2/24 dev eth0 && ip -n "$HOME_NS" link set eth0 up &&
  ip -n "$HOME_NS" route add default via 192.168.77.1 &&
  ip -n "$ROUTER_NS" addr add 192.168.77.1/24 dev lan && ip -n "$ROUTER_NS" link set lan up &&
  ip -n "$ROUTER_NS" addr add 25.0.0.1/24 dev wan && ip -n "$ROUTER_NS" link set wan up &&
  ip -n "$NET_NS" addr add 25.0.0.2/24 dev eth0 && ip -n "$NET_NS" link set eth0 up &&
  ip netns exec "$ROUTER_NS" sysctl -qw net.ipv4.ip_forward=1 || fail "cannot build the network"
# The router: masquerade out, nothing in unless miniupnpd's chains say so.
ip netns exec "$ROUTER_NS" nft -f - <<NFT || skip "nftables cannot translate addresses here"
table inet home {
  chain forward { type filter hook forward priority 0; policy drop; ct state established,related accept; iifname "lan" accept; jump miniupnpd; }
  chain miniupnpd { }
  chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }
  chain prerouting_miniupnpd { }
  chain postrouting { type nat hook postrouting priority 100; policy accept; jump postrouting_miniupnpd; oifname "wan" masquerade; }
  chain postrouting_miniupnpd { }
}
NFT
cat >"$WORK/miniupnpd.conf" <<CONF
ext_ifname=wan
listening_ip=lan
port=0
enable_natpmp=yes
enable_upnp=yes
secure_mode=yes
system_uptime=yes
uuid=3e1a7a56-8f0a-4c5b-9a44-7b2f5a1d0c11
lease_file=$WORK/leases
upnp_table_name=home
upnp_nat_table_name=home
upnp_forward_chain=miniupnpd
upnp_nat_chain=prerouting_miniupnpd
upnp_nat_postrouting_chain=postrouting_miniupnpd
allow 1024-65535 192.168.77.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
CONF
forwarded() { ip netns exec "$ROUTER_NS" nft list chain inet home prerouting_miniupnpd | grep -q "dport $PORT "; }

LOBBY=$((PORT + 10))
ip netns exec "$NET_NS" "$GAME" --lobby-server --port "$LOBBY" >"$WORK/lobby.log" 2>&1 &
PIDS+=($!)
PID_lobby=$!
ip netns exec "$ROUTER_NS" "$MINIUPNPD" -f "$WORK/miniupnpd.conf" -d >"$WORK/miniupnpd.log" 2>&1 &
PIDS+=($!)
PID_upnpd=$!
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
grep -Eq "^25\.0\.0\.1 $PORT 1 open reachable .+" "$WORK/found.txt" || fail "not listed reachable: $(cat "$WORK/found.txt")"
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
