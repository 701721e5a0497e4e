#!/usr/bin/env bash
# What latency costs. For each round trip R, a host and three bot clients play paced over
# a simulated network (network namespaces, the host's link delayed R / 2 each way), and
# the table says, while rounds run:
#  - frames/s and its share of the game's 33.3;
#  - the own response: from the frame in which a direction key is first read after the
#    character stood still to the first frame that shows it moved, counting that frame
#    (1: the first frame drawn after the press shows it), median and most, over every
#    such press of the three clients (and the host's median);
#  - how many frames the clients' pictures ran ahead of the confirmed state, mean and most.
# The last two come from each machine's --shown-log.
# Needs root (network namespaces); prints a line saying so and ends otherwise. Exits 1
# when a round trip's battle ran no round long enough to measure.
# usage: bench/latency.sh path/to/kerblam [SECONDS] [RTT...]
set -u
GAME=${1:?usage: $0 path/to/kerblam [SECONDS] [RTT...]}
SECS=${2:-25}
shift $(($# < 2 ? $# : 2))
RTTS=("$@")
[ ${#RTTS[@]} -gt 0 ] || RTTS=(0 20 50 100 150 200)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
E2E_LIMIT=$((SECS + 120))
. "$ROOT/tests/e2e/lib.sh" "$GAME"
. "$ROOT/tests/e2e/lib_netns.sh"
. "$ROOT/bench/lib_rate.sh"

status=0
printf '%8s %9s %9s %8s %9s %9s %8s %9s %9s\n' "RTT ms" "measured" "frames/s" "of 33.3" "response" "most" "host" \
  "ahead" "most"
for rtt in "${RTTS[@]}"; do
  four_machines
  half=$(awk -v r="$rtt" 'BEGIN { printf "%g", r / 2 }')
  [ "$rtt" = 0 ] || delay_link h "$half" 0
  measured=$(rtt_ms c1 h)
  start_in h --host --clients 3 --bot 1 --rounds 1000000 --trace "$WORK/h.trace" --shown-log "$WORK/h.shown"
  wait_for 30 listening_in h || fail "the host does not listen"
  for i in 1 2 3; do
    start_in "c$i" --join "$ADDR_h" --bot "$((i + 40))" --trace "$WORK/c$i.trace" --shown-log "$WORK/c$i.shown"
  done
  wait_for 60 has_line "$WORK/h.trace" 1 || fail "no round started at $rtt ms"
  # Samples far apart enough that a frame lands in each, even at 10 frames per second.
  sample_trace 0.5 "$SECS" "$PID_h" "$WORK/h.trace" >"$WORK/samples-$rtt"
  rate=$(frames_per_second_while_running "$WORK/samples-$rtt" | awk '{ print $1 }')
  for p in "$PID_h" "$PID_c1" "$PID_c2" "$PID_c3"; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  netns_cleanup
  clients=$(responses "$WORK"/c[123].shown | median_most)
  host=$(responses "$WORK/h.shown" | median_most | awk '{ print $1 }')
  ahead=$(cat "$WORK"/c[123].shown | awk '{ s += $3; if ($3 > m) m = $3 } END { if (NR) printf "%.1f %d\n", s / NR, m; else print "- -" }')
  rm -f "$WORK"/*.trace "$WORK"/*.shown
  [ -n "$rate" ] || { echo "latency: no round ran long enough to measure at $rtt ms" >&2; status=1; }
  awk -v r="$rtt" -v m="$measured" -v f="${rate:-0}" -v c="$clients" -v h="$host" -v a="$ahead" 'BEGIN {
    split(c, cc, " "); split(a, aa, " ")
    printf "%8s %9s %9.1f %8.2f %9s %9s %8s %9s %9s\n", r, m, f, f / (1000 / 30), cc[1], cc[2], h, aa[1], aa[2] }'
done
echo "(of 33.3: the rate while rounds run against the game's speed; response: frames from a direction key's first frame to the first that shows the own character moved, 1 = that very frame, clients' median and most, host's median; ahead: frames the clients' pictures ran ahead of the confirmed state, mean and most)"
exit $status
