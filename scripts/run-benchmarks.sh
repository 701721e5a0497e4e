#!/usr/bin/env bash
# The benchmarks, each reporting ratios against a baseline measured in the same run.
set -euo pipefail
BUILD=${1:-build}
cd "$(dirname "$0")/.."
echo "== drawing device (ours against SDL's software renderer and a buffer copy)"
"$BUILD/bench/bench_device"
echo "== battle rules"
"$BUILD/bench/bench_rules"
echo "== lockstep: one host and nine bot clients"
bench/lockstep.sh "$BUILD/bin/kerblam" 20000 10
