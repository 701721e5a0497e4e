# Shared helpers of the end-to-end runs: several game processes on loopback, each
# bounded in time, on a port nobody else uses.
set -u
GAME=${1:?usage: $0 path/to/kerblam}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
FREE_PORT=${FREE_PORT:-$(dirname "$GAME")/free_port}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kerblam-e2e.XXXXXX")
PORT=$("$FREE_PORT")
PIDS=()
WATCHDOGS=()
LIMIT=${E2E_LIMIT:-240}

cleanup() {
  for p in "${PIDS[@]}" "${WATCHDOGS[@]}"; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  if [ "${KEEP_WORK:-0}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for f in "$WORK"/*.log; do [ -s "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }; done
  exit 1
}

# start NAME ARGS...: a headless, unpaced game in the background; PID_NAME is the
# game's own process id, and a watchdog kills it after LIMIT seconds.
start() {
  local name=$1
  shift
  start_paced "$name" --no-pacing "$@"
}

# start_paced NAME ARGS...: the same at the game's own 30 ms a frame, for a run whose
# rounds must last long enough for something from outside to happen in them.
start_paced() {
  local name=$1
  shift
  "$GAME" --headless --port "$PORT" "$@" >"$WORK/$name.log" 2>&1 &
  local pid=$!
  PIDS+=($pid)
  eval "PID_$name=$pid"
  (sleep "$LIMIT"; kill -9 "$pid" 2>/dev/null) >/dev/null 2>&1 &
  WATCHDOGS+=($!)
  disown $!
}

# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}

# wait_exit PID SECONDS: waits for a process to end and sets STATUS to its exit status
# ("timeout" when it did not end in time). Must run in this shell, not in $(...).
wait_exit() {
  local pid=$1 deadline=$((SECONDS + $2))
  while kill -0 "$pid" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then STATUS=timeout; return 1; fi
    sleep 0.1
  done
  wait "$pid" 2>/dev/null
  STATUS=$?
}

# ended_ok SECONDS PID...: each process ends within the time (counted for each in turn),
# with status 0.
ended_ok() {
  local limit=$1 p
  shift
  for p in "$@"; do
    wait_exit "$p" "$limit"
    [ "$STATUS" = 0 ] || fail "process $p ended with $STATUS"
  done
}

# last_round TRACE: the round number of the trace's last line.
last_round() { tail -n 1 "$1" | awk '{ print $1 }'; }

lines() { [ -f "$1" ] && wc -l <"$1" || echo 0; }
has_line() { [ "$(lines "$1")" -ge "$2" ]; }
# The host listens once /proc/net/tcp shows the port in state LISTEN (0A).
listening() { awk -v p="$(printf ':%04X' "$PORT")" '$2 ~ p"$" && $4 == "0A" { ok = 1 } END { exit !ok }' /proc/net/tcp; }
round_running() { tail -n 1 "$1" 2>/dev/null | awk -v r="$2" '$1 >= r && $2 > 30 { ok = 1 } END { exit !ok }'; }

same_trace() {
  local ref=$1
  shift
  [ -s "$ref" ] || fail "empty trace $ref"
  for t in "$@"; do
    cmp -s "$ref" "$t" || fail "trace $t differs from $ref: $(diff "$ref" "$t" | head -n 4)"
  done
}
