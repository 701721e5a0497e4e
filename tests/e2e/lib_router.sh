# A home behind a router, sourced after lib.sh: namespaces HOME_NS (192.168.77.2),
# ROUTER_NS (192.168.77.1 inside, 25.0.0.1 outside) and NET_NS (25.0.0.2, the
# "internet"), the router translating addresses (nftables masquerade) and letting
# nothing in but what its miniupnpd chains say. All of them are removed whatever happens.
# The outside network is 25.0.0.0/24: miniupnpd forwards nothing on an outside address
# it knows to be reserved (198.18.0.0/15 among them).
skip() {
  echo "skipped: $*"
  exit 0
}
[ "$(id -u)" = 0 ] || skip "network namespaces need root"
type -P nft >/dev/null || skip "nft is not installed"

TAG=kbmap$$
HOME_NS=$TAG-home ROUTER_NS=$TAG-router NET_NS=$TAG-net
remove_namespaces() {
  local ns p
  for ns in "$HOME_NS" "$ROUTER_NS" "$NET_NS"; do
    for p in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$p" 2>/dev/null; done
    ip netns del "$ns" 2>/dev/null
  done
}

# build_router: the three namespaces and the router's rules.
build_router() {
  trap 'remove_namespaces; cleanup' EXIT
  trap 'exit 1' INT TERM HUP
  local ns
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
}

# need_miniupnpd: skips the run (with success) without miniupnpd built for nftables
# (MINIUPNPD names another).
MINIUPNPD=${MINIUPNPD:-$(type -P miniupnpd || echo /usr/sbin/miniupnpd)}
need_miniupnpd() {
  [ -x "$MINIUPNPD" ] || skip "miniupnpd is not installed (Debian: miniupnpd-nftables)"
  "$MINIUPNPD" --version 2>&1 | grep -q nftables || skip "$MINIUPNPD is not built for nftables"
}

# start_miniupnpd [LINE...]: miniupnpd on the router, UPnP IGD and NAT-PMP for the home
# network, with the lines given added to its configuration; PID_upnpd.
start_miniupnpd() {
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
  printf '%s\n' "$@" >>"$WORK/miniupnpd.conf"
  ip netns exec "$ROUTER_NS" "$MINIUPNPD" -f "$WORK/miniupnpd.conf" -d >"$WORK/miniupnpd.log" 2>&1 &
  PIDS+=($!)
  PID_upnpd=$!
}
