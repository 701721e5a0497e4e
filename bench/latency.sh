#!/usr/bin/env bash
# What latency costs: plain lockstep needs one round trip per frame, so at a round trip of
# R ms a battle runs at most min(33.3, 1000 / R) frames per second; clients that send their
# inputs ahead are not held to that. For each R, a host and three bot clients play paced
# over a simulated network (network namespaces, the host's link delayed R / 2 each way);
# the rate while rounds run is printed against the game's 33.3 and against plain
# lockstep's limit.
# Needs root (network namespaces); prints a line saying so and ends otherwise. Exits 1
# when a round trip's battle ran no round long enough to measure.
# usage: bench/latency.sh path/to/kerblam [SECONDS] [RTT...]
set -u
GAME=${1:?usage: $0 path/to/kerblam [SECONDS] [RTT...]}
SECS=${2:-25}
shift $(($# < 2 ? $# : 2))
RTTS=("$@")
[ ${#RTTS[@]} -gt 0 ] || RTTS=(0 10 20 40 60 100)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
E2E_LIMIT=$((SECS + 120))
. "$ROOT/tests/e2e/lib.sh" "$GAME"
. "$ROOT/tests/e2e/lib_netns.sh"
. "$ROOT/bench/lib_rate.sh"

status=0
printf '%8s %10s %12s %8s %12s %8s\n' "RTT ms" "measured" "frames/s" "of 33.3" "plain limit" "share"
for rtt in "${RTTS[@]}"; do
  four_machines
  half=$(awk -v r="$rtt" 'BEGIN { printf "%g", r / 2 }')
  [ "$rtt" = 0 ] || delay_link h "$half" 0
  measured=$(rtt_ms c1 h)
  start_battle 1000000
  wait_for 60 has_line "$WORK/h.trace" 1 || fail "no round started at $rtt ms"
  # Samples far apart enough that a frame lands in each, even at 10 frames per second.
  sample_trace 0.5 "$SECS" "$PID_h" "$WORK/h.trace" >"$WORK/samples-$rtt"
  rate=$(frames_per_second_while_running "$WORK/samples-$rtt" | awk '{ print $1 }')
  for p in "$PID_h" "$PID_c1" "$PID_c2" "$PID_c3"; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  netns_cleanup
  rm -f "$WORK"/*.trace
  [ -n "$rate" ] || { echo "latency: no round ran long enough to measure at $rtt ms" >&2; status=1; }
  awk -v r="$rtt" -v m="$measured" -v f="${rate:-0}" 'BEGIN {
    limit = 1000 / 30; if (r > 0 && 1000 / r < limit) limit = 1000 / r
    printf "%8s %10s %12.1f %8.2f %12.1f %8.2f\n", r, m, f, f / (1000 / 30), limit, f / limit }'
done
echo "(of 33.3: the rate while rounds run against the game's speed; share: against plain lockstep's min(33.3, 1000 / RTT))"
exit $status
