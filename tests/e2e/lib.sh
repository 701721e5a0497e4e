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

NAMESPACES=()
BRIDGE=

cleanup() {
  for p in "${PIDS[@]}" "${WATCHDOGS[@]}"; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  for ns in "${NAMESPACES[@]}"; do ip netns del "$ns" 2>/dev/null; done
  [ -n "$BRIDGE" ] && ip link del "$BRIDGE" 2>/dev/null
  if [ "${KEEP_WORK:-0}" = 1 ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for f in "$WORK"/*.log; do [ -s "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }; done
  exit 1
}

# watch_game NAME PID: a game just started, as PID_NAME, killed by a watchdog after LIMIT
# seconds and by the clean-up.
watch_game() {
  PIDS+=($2)
  eval "PID_$1=$2"
  (sleep "$LIMIT"; kill -9 "$2" 2>/dev/null) >/dev/null 2>&1 &
  WATCHDOGS+=($!)
  disown $!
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
# With NS set, the game runs in that network namespace.
start_paced() {
  local name=$1
  shift
  local here=()
  [ -n "${NS:-}" ] && here=(ip netns exec "$NS")  # which runs the game in its own process
  "${here[@]}" "$GAME" --headless --port "$PORT" "$@" >"$WORK/$name.log" 2>&1 &
  watch_game "$name" $!
}

# in_ns COMMAND...: runs the command in the namespace NS names, or here when NS is unset.
in_ns() {
  if [ -n "${NS:-}" ]; then ip netns exec "$NS" "$@"; else "$@"; fi
}

# make_namespaces N: N network namespaces joined by a bridge of their own, each with its
# loopback up and one address on the bridge, 198.18.0.1 to 198.18.0.N (a range set aside
# for tests); NS_i and ADDR_i name them. Their names carry this shell's id, so runs side
# by side never meet. Where namespaces cannot be made (not root, no support), says so
# and ends the test as a success. The EXIT trap removes them, whatever happens.
make_namespaces() {
  local n=$1 i tag="k$$"
  BRIDGE="${tag}br"
  if ! ip link add "$BRIDGE" type bridge 2>/dev/null; then
    BRIDGE=
    echo "skipped: cannot create network namespaces"
    exit 0
  fi
  ip link set "$BRIDGE" up
  for i in $(seq 1 "$n"); do
    local ns="${tag}n$i"
    if ! ip netns add "$ns" 2>/dev/null; then
      echo "skipped: cannot create network namespaces"
      exit 0
    fi
    NAMESPACES+=("$ns")
    ip link add "${tag}v$i" type veth peer name eth0 netns "$ns" || fail "cannot link namespace $ns"
    ip link set "${tag}v$i" master "$BRIDGE" up
    ip -n "$ns" addr add "198.18.0.$i/24" broadcast 198.18.0.255 dev eth0
    ip -n "$ns" link set eth0 up
    ip -n "$ns" link set lo up
    eval "NS_$i=$ns; ADDR_$i=198.18.0.$i"
  done
}

# listening_in NS PORT: a TCP socket listens on PORT inside namespace NS.
listening_in() {
  ip netns exec "$1" awk -v p="$(printf ':%04X' "$2")" '$2 ~ p"$" && $4 == "0A" { ok = 1 } END { exit !ok }' /proc/net/tcp
}

# now_ms: milliseconds of the wall clock, for bounds finer than a second.
now_ms() { date +%s%3N; }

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

# start_desktop WxH: a virtual display of that size with a window manager on it, as a
# player's desktop has; DISPLAY points at it. Both end with the run.
start_desktop() {
  local fifo="$WORK/displayfd"
  for tool in Xvfb openbox xdotool import compare convert; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
  done
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$fifo" >"$WORK/xvfb.log" 2>&1 &
  PIDS+=($!)
  local number
  read -r -t 30 number <"$fifo" || fail "the virtual display did not start"
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  openbox --sm-disable --startup "touch $WORK/wm-ready" >"$WORK/openbox.log" 2>&1 &
  PIDS+=($!)
  wait_for 30 test -f "$WORK/wm-ready" || fail "the window manager did not start"
}

# start_windowed NAME ARGS...: the game in a window on the desktop, paced as a player's;
# WID_NAME is its window once it is shown.
start_windowed() {
  local name=$1
  shift
  "$GAME" --port "$PORT" "$@" >"$WORK/$name.log" 2>&1 &
  local pid=$!
  watch_game "$name" "$pid"
  local wid=""
  local deadline=$((SECONDS + 30))
  until wid=$(xdotool search --onlyvisible --pid "$pid" --name '^Kerblam' 2>/dev/null | head -n 1) && [ -n "$wid" ]; do
    [ $SECONDS -ge $deadline ] && fail "no window from $name"
    sleep 0.1
  done
  eval "WID_$name=$wid"
}

# window_size WID: "WxH" of the window's client area.
window_size() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "${WIDTH}x${HEIGHT}"
}

# grab WID FILE: what the window shows now, as PNG.
grab() { import -window "$1" "png24:$2" 2>/dev/null; }

# same_picture A B: the two pictures are equal pixel for pixel.
same_picture() {
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$diff" = 0 ]
}

# went_on_after TRACE LOG PATTERN SECONDS: for a host that stalled while it waited for a
# silent peer: waits (at most SECONDS from now) until LOG shows PATTERN and TRACE then
# has a frame past the one it stalled at, and sets WENT_ON to the seconds that took.
# The stall's length is read half a second before PATTERN showed, when the host had
# long been waiting, so a frame written right after it (a round that the departure
# ended) counts.
went_on_after() {
  local trace=$1 log=$2 pattern=$3 start=${EPOCHREALTIME/./} seen=()
  local deadline=$((start + $4 * 1000000))
  until grep -q "$pattern" "$log"; do
    seen+=("$(lines "$trace")")
    [ "${EPOCHREALTIME/./}" -ge $deadline ] && return 1
    sleep 0.05
  done
  local n=${#seen[@]} stalled
  stalled=${seen[$((n > 10 ? n - 10 : 0))]:-0}
  until [ "$(lines "$trace")" -gt "$stalled" ]; do
    [ "${EPOCHREALTIME/./}" -ge $deadline ] && return 1
    sleep 0.05
  done
  local now=${EPOCHREALTIME/./}
  WENT_ON=$(awk -v us="$((now - start))" 'BEGIN { printf "%.2f", us / 1e6 }')
}
