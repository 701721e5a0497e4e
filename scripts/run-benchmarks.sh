#!/usr/bin/env bash
# The benchmarks, each reporting ratios against a baseline measured in the same run.
set -euo pipefail
BUILD=${1:-build}
cd "$(dirname "$0")/.."
echo "== drawing device (ours against SDL's software renderer and a buffer copy)"
"$BUILD/bench/bench_device"
echo "== presenting a frame in a window at 1x, 2x and 3x without a GPU (against a buffer copy)"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  # A virtual display large enough for a 3x window.
  xvfb-run -a -s "-screen 0 2048x1536x24" "$BUILD/bench/bench_present"
else
  "$BUILD/bench/bench_present"
fi
echo "== battle rules"
"$BUILD/bench/bench_rules"
echo "== computer players: a hard one's frame in a ten-player battle, against the rule frame"
"$BUILD/bench/bench_ai"
echo "== lockstep: one host and nine bot clients"
bench/lockstep.sh "$BUILD/bin/kerblam" 20000 10
echo "== computer players: win shares over 100 rounds, one host and three clients"
bench/ai_winshare.sh "$BUILD/bin/kerblam" 100
echo "== lockstep over a simulated network: frame rate against the round trip"
bench/latency.sh "$BUILD/bin/kerblam"
echo "== the matchmaking server's relay: 100 relayed battles of 4 players on loopback, against the same games idle"
bench/relay_load.sh "$BUILD/bin/kerblam" 100 4 20 10
echo "== a player of this machine: its child's CPU while paced, against a computer player's"
bench/local_player_cpu.sh "$BUILD/bin/kerblam" 10
