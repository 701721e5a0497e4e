#!/usr/bin/env bash
# A client is cut off while the round buttons wait for its player, who may think there
# for as long as they like, so no silence limit applies: TCP's own watch (keepalive
# probes after 10 s idle, a 20 s limit on unanswered data) notices the dead peer on both
# ends, and each leaves as after a departure. The silence limit is set far beyond, so
# only the kernel can have noticed.
. "$(dirname "$0")/lib.sh"
. "$HERE/lib_netns.sh"
need_network
add_machine h 1
add_machine c1 2
start_in h --host --silence-limit 600
wait_for 30 listening_in h || fail "the host does not listen"
# A player with no bot: it never clicks, so the host's buttons wait for it.
start_in c1 --join "$ADDR_h" --silence-limit 600
established() { ip netns exec "$NS_h" awk -v p="$(printf ':%04X' "$PORT")" '$2 ~ p"$" && $4 == "01" { ok = 1 } END { exit !ok }' /proc/net/tcp; }
wait_for 30 established || fail "the client did not connect"
sleep 2  # its introduction, answered

cut_off c1
cut_at=$(now)
report=""
for m in h c1; do
  eval "pid=\$PID_$m"
  wait_exit "$pid" 60
  [ "$STATUS" = timeout ] && fail "$m did not notice the dead peer within 60 s"
  [ "$STATUS" = 5 ] || fail "$m ended with $STATUS, not as a battle whose other side left before a round"
  took=$(since "$cut_at")
  awk -v t="$took" 'BEGIN { exit !(t >= 10 && t < 45) }' || fail "$m noticed the dead peer after $took s"
  report="$report $m $took s"
done
lift_cut c1
echo "ok: each end noticed the dead peer:$report"
