#!/usr/bin/env bash
# Lockstep throughput and cost: one host and nine bot clients on loopback.
#   1. unpaced for FRAMES host frames: lockstep frames per second (frames of running rounds);
#   2. paced for SECONDS: the same rate, and each machine's share of one core.
# Exits 0 when both parts ran, 1 when a host failed or no round ran.
# usage: bench/lockstep.sh path/to/kerblam [FRAMES] [SECONDS]
set -u
GAME=${1:?usage: $0 path/to/kerblam [FRAMES] [SECONDS]}
FRAMES=${2:-20000}
SECS=${3:-10}
FREE_PORT=$(dirname "$GAME")/free_port
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kerblam-bench.XXXXXX")
trap 'kill -9 $(jobs -p) 2>/dev/null; rm -rf "$WORK"' EXIT

listening() { awk -v p="$(printf ':%04X' "$1")" '$2 ~ p"$" && $4 == "0A" { ok = 1 } END { exit !ok }' /proc/net/tcp; }
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

run_battle() {  # run_battle PACING_FLAG HOST_EXTRA...
  local pacing=$1
  shift
  PORT=$("$FREE_PORT")
  "$GAME" --headless $pacing --port "$PORT" --host --clients 9 --bot 1 "$@" --trace "$WORK/host.trace" >/dev/null 2>&1 &
  HOST=$!
  for _ in $(seq 100); do listening "$PORT" && break; sleep 0.05; done
  CLIENTS=()
  for i in $(seq 1 9); do
    "$GAME" --headless $pacing --port "$PORT" --join 127.0.0.1 --bot $((i + 100)) >/dev/null 2>&1 &
    CLIENTS+=($!)
  done
}

. "$(dirname "$0")/lib_rate.sh"
rate_while_running() {
  local r
  r=$(frames_per_second_while_running "$WORK/samples")
  if [ -n "$r" ]; then
    set -- $r
    echo "while rounds run: $2 frames in $3 s = $(printf %.1f "$1") frames per second"
  else
    echo "while rounds run: no round ran long enough to measure"
  fi
}

echo "== unpaced: $FRAMES host frames, 1 host + 9 clients"
start=$(date +%s.%N)
run_battle --no-pacing --frames "$FRAMES"
sample_trace 0.005 - "$HOST" "$WORK/host.trace" >"$WORK/samples"
wait "$HOST"
host_status=$?
end=$(date +%s.%N)
wait "${CLIENTS[@]}" 2>/dev/null
frames=$(wc -l <"$WORK/host.trace")
awk -v f="$frames" -v s="$start" -v e="$end" 'BEGIN { printf "lockstep frames: %d in %.2f s = %.0f frames per second over the whole run\n", f, e - s, f / (e - s) }'
rate_while_running
# The benchmark failed when the host did not end as asked or no round ran; the clean-up
# of the paced part below is no failure.
status=0
[ "$host_status" = 0 ] || { echo "lockstep: the unpaced host ended with status $host_status" >&2; status=1; }
[ "$frames" -gt 0 ] || { echo "lockstep: no lockstep frame ran" >&2; status=1; }

echo "== paced: $SECS s, 1 host + 9 clients"
run_battle "" --rounds 1000000
sleep 3  # joining and the first handshake
hz=$(getconf CLK_TCK)
declare -A t0
for p in "$HOST" "${CLIENTS[@]}"; do t0[$p]=$(ticks "$p"); done
sample_trace 0.05 "$SECS" "$HOST" "$WORK/host.trace" >"$WORK/samples"
rate_while_running
echo "(30 ms pacing allows 33.3 frames per second)"
for p in "$HOST" "${CLIENTS[@]}"; do
  t1=$(ticks "$p")
  awk -v a="${t0[$p]}" -v b="$t1" -v hz="$hz" -v s="$SECS" -v p="$p" -v h="$HOST" \
    'BEGIN { printf "%s %d: %.1f%% of one core\n", (p == h ? "host  " : "client"), p, 100 * (b - a) / hz / s }'
done
kill -0 "$HOST" 2>/dev/null || { echo "lockstep: the paced host ended before its time was up" >&2; status=1; }
kill -9 "$HOST" "${CLIENTS[@]}" 2>/dev/null
wait "$HOST" "${CLIENTS[@]}" 2>/dev/null
exit $status
