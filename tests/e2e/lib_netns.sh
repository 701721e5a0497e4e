# Helpers of the runs over a simulated network, sourced after lib.sh. Each machine is a
# network namespace of its own with one link, eth0, to a bridge in a "switch" namespace;
# a delayed link goes through vde_switch and wirefilter there, and loss and cuts are
# nftables rules on the switch's ports, so a machine never sees them as local errors.
# Everything is named after this shell's process id and removed whatever happens; a run
# that could not clean up (killed outright) has its leftovers removed by the next one.
NS_PREFIX=kbnet15
NS_TAG=$NS_PREFIX-$$
SW=$NS_TAG-sw
NET=10.15.0
NS_MADE=()
# Rounds over a slow link take longer than on loopback.
[ "$LIMIT" -ge 400 ] || LIMIT=400

skip() {
  echo "skipped: $*"
  exit 0
}

remove_ns() {
  local pids
  pids=$(ip netns pids "$1" 2>/dev/null)
  # shellcheck disable=SC2086
  [ -n "$pids" ] && kill -9 $pids 2>/dev/null
  ip netns del "$1" 2>/dev/null
}

netns_cleanup() {
  local ns
  for ns in "${NS_MADE[@]}"; do remove_ns "$ns"; done
  NS_MADE=()
}
trap 'netns_cleanup; cleanup' EXIT
trap 'exit 1' INT TERM HUP

# Leftovers of earlier runs whose shell is gone.
remove_stale() {
  local ns owner
  for ns in $(ip netns list 2>/dev/null | awk '{ print $1 }' | grep "^$NS_PREFIX-"); do
    owner=${ns#"$NS_PREFIX"-}
    owner=${owner%%-*}
    kill -0 "$owner" 2>/dev/null || remove_ns "$ns"
  done
}

# The switch; skips the run (with success) where namespaces cannot be made here.
need_network() {
  [ "$(id -u)" = 0 ] || skip "network namespaces need root"
  local tool
  for tool in ip nft vde_switch wirefilter; do
    type -P "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
  done
  remove_stale
  ip netns add "$SW" 2>/dev/null || skip "cannot make a network namespace here"
  NS_MADE+=("$SW")
  ip -n "$SW" link set lo up &&
    ip -n "$SW" link add br0 type bridge &&
    ip -n "$SW" link set br0 up || fail "cannot make the switch"
  # The switch's filter: loss and cuts are rules added to its chain.
  nft -f - <<NFT || skip "nftables cannot filter bridged packets here"
table bridge kbnet {
  chain forward { type filter hook forward priority 0; policy accept; }
}
NFT
}
# The rules live in the switch's namespace.
nft() { ip netns exec "$SW" nft "$@"; }

# add_machine NAME N: a namespace NS_NAME with address $NET.N on the switch (ADDR_NAME).
add_machine() {
  local name=$1 ns=$NS_TAG-$1
  ip netns add "$ns" || fail "cannot make namespace $ns"
  NS_MADE+=("$ns")
  ip -n "$ns" link set lo up &&
    ip -n "$ns" link add eth0 type veth peer name "p-$name" netns "$SW" &&
    ip -n "$ns" addr add "$NET.$2/24" dev eth0 &&
    ip -n "$ns" link set eth0 up &&
    ip -n "$SW" link set "p-$name" master br0 &&
    ip -n "$SW" link set "p-$name" up || fail "cannot link $name to the switch"
  eval "NS_$name=$ns ADDR_$name=$NET.$2"
}

# delay_link NAME MS JITTER: every packet to and from the machine waits MS ms, give or
# take JITTER, in order. The machine's port moves to a bridge of its own with a tap
# that vde_switch serves; wirefilter carries the frames from there to a second tap on
# the switch's bridge.
delay_link() {
  local name=$1 dir
  dir=$(mktemp -d "$WORK/vde-$1.XXXXXX") || fail "cannot make a directory for vde_switch"
  rmdir "$dir"  # vde_switch makes it itself
  ip -n "$SW" link add "b-$name" type bridge &&
    ip -n "$SW" link set "p-$name" nomaster &&
    ip -n "$SW" link set "p-$name" master "b-$name" &&
    ip -n "$SW" tuntap add "ta-$name" mode tap &&
    ip -n "$SW" tuntap add "tb-$name" mode tap &&
    ip -n "$SW" link set "ta-$name" master "b-$name" &&
    ip -n "$SW" link set "tb-$name" master br0 &&
    ip -n "$SW" link set "b-$name" up &&
    ip -n "$SW" link set "ta-$name" up &&
    ip -n "$SW" link set "tb-$name" up || fail "cannot make the delayed link of $name"
  # Both read commands on their standard input and end at its end: a sleep holds it open
  # for as long as the run may last.
  ip netns exec "$SW" setsid -f sh -c "sleep $LIMIT | timeout $LIMIT vde_switch --hub --tap ta-$name --sock $dir" \
    </dev/null >"$WORK/vde-$name.log" 2>&1
  wait_for 10 test -S "$dir/ctl" || fail "vde_switch did not start: $(cat "$WORK/vde-$name.log")"
  ip netns exec "$SW" setsid -f sh -c "sleep $LIMIT | timeout $LIMIT wirefilter -v $dir:tap://tb-$name -d $2+$3" \
    </dev/null >"$WORK/wirefilter-$name.log" 2>&1
  # The path takes a moment to carry frames once both are up.
  local other=h
  [ "$name" = h ] && other=c1
  wait_for 20 reaches "$other" "$name" || fail "the delayed link of $name carries nothing"
}

# reaches A B: machine A has a reply from machine B within a second.
reaches() {
  local ns addr
  eval "ns=\$NS_$1 addr=\$ADDR_$2"
  ip netns exec "$ns" ping -n -q -c 1 -W 1 "$addr" >/dev/null 2>&1
}

# Loss and cuts: rules on the switch's port of a machine, for frames in both directions.
lose_on() {  # lose_on NAME PERCENT
  nft add rule bridge kbnet forward iifname "p-$1" numgen random mod 100 "<" "$2" drop &&
    nft add rule bridge kbnet forward oifname "p-$1" numgen random mod 100 "<" "$2" drop ||
    fail "cannot add loss on $1"
}
cut_off() {  # cut_off NAME: both directions in one transaction, so neither goes first
  nft -f - <<NFT || fail "cannot cut $1"
add rule bridge kbnet forward iifname "p-$1" drop comment "cut $1"
add rule bridge kbnet forward oifname "p-$1" drop comment "cut $1"
NFT
}
lift_cut() {  # lift_cut NAME
  local h
  for h in $(nft -a list chain bridge kbnet forward | awk -v c="\"cut $1\"" 'index($0, c) { print $NF }'); do
    nft delete rule bridge kbnet forward handle "$h" || fail "cannot lift the cut of $1"
  done
}

# rtt_ms A B: the round trip from machine A to machine B in ms (median of 9 pings).
rtt_ms() {
  local ns addr
  eval "ns=\$NS_$1 addr=\$ADDR_$2"
  ip netns exec "$ns" ping -n -c 9 -i 0.05 "$addr" 2>/dev/null | sed -n 's/.*time=\([0-9.]*\).*/\1/p' | sort -n |
    awk '{ t[NR] = $1 } END { print (NR ? t[int((NR + 1) / 2)] : "none") }'
}

# start_in NAME ARGS...: as start_paced, inside the machine's namespace.
start_in() {
  local name=$1 ns
  shift
  eval "ns=\$NS_$name"
  ip netns exec "$ns" "$GAME" --headless --port "$PORT" "$@" >"$WORK/$name.log" 2>&1 &
  watch_game "$name" $!
}

listening_in() {  # listening_in NAME
  local ns
  eval "ns=\$NS_$1"
  ip netns exec "$ns" awk -v p="$(printf ':%04X' "$PORT")" '$2 ~ p"$" && $4 == "0A" { ok = 1 } END { exit !ok }' /proc/net/tcp
}

# A host h (slot 0) and clients c1..c3 on the switch, not yet started.
four_machines() {
  need_network
  add_machine h 1
  local i
  for i in 1 2 3; do add_machine "c$i" $((i + 1)); done
}

# start_battle ROUNDS: the host and three bot clients, paced, each writing its trace.
start_battle() {
  start_in h --host --clients 3 --bot 1 --rounds "$1" --trace "$WORK/h.trace"
  wait_for 30 listening_in h || fail "the host does not listen"
  local i
  for i in 1 2 3; do start_in "c$i" --join "$ADDR_h" --bot "$((i + 40))" --trace "$WORK/c$i.trace"; done
}

now() { echo "$EPOCHREALTIME"; }
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }'; }

# same_traces NAME...: every machine's trace identical to the first one's.
same_traces() {
  local ref=$WORK/$1.trace n
  shift
  for n in "$@"; do same_trace "$ref" "$WORK/$n.trace"; done
}

# steady_battle WHAT SETUP...: four machines, SETUP run on them (a delay, a loss), then
# five paced rounds; every trace identical.
steady_battle() {
  local what=$1
  shift
  four_machines
  "$@"
  local rtt
  rtt=$(rtt_ms c1 h)
  start_battle 5
  ended_ok "$LIMIT" "$PID_h" "$PID_c1" "$PID_c2" "$PID_c3"
  [ "$(last_round "$WORK/h.trace")" -ge 5 ] || fail "fewer than five rounds"
  same_traces h c1 c2 c3
  echo "ok: $what (round trip ${rtt} ms): five rounds, $(lines "$WORK/h.trace") identical frames on four machines"
}

# grows_past TRACE N: the trace has more than N lines.
grows_past() { [ "$(lines "$1")" -gt "$2" ]; }

# prefix_of SHORT LONG: SHORT's lines are LONG's first lines.
prefix_of() {
  local n
  n=$(lines "$1")
  [ "$n" -gt 0 ] && head -n "$n" "$2" | cmp -s - "$1"
}
