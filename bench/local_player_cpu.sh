#!/usr/bin/env bash
# The CPU a player of this machine costs: the game hosts in a window at its own pace, a
# computer player joins from outside (the baseline: an ordinary headless client), and
# Left Shift adds a player of the keyboard's second set, a child without a window that
# takes its buttons from the game. Both are measured over the same seconds from their
# utime and stime in /proc, at the round buttons and in a round, as a share of one core
# and against each other. The goal: at most 1 % of a core for the child.
# usage: bench/local_player_cpu.sh path/to/kerblam [SECONDS]
set -u
GAME=${1:?usage: $0 path/to/kerblam [SECONDS]}
SECS=${2:-10}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
E2E_LIMIT=$((SECS * 2 + 90))
. "$ROOT/tests/e2e/lib.sh" "$GAME"
start_desktop 1920x1080
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

HZ=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' /proc/"$1"/stat; }
player() { pgrep -P "$PID_host" -f -- '--local-player' | head -n 1; }
has_player() { [ -n "$(player)" ]; }

# measure WHAT: both over SECS, printed as a share of a core and as a ratio.
measure() {
  local c0 b0 h0 c1 b1 h1
  c0=$(ticks "$CHILD") b0=$(ticks "$PID_cpu") h0=$(ticks "$PID_host")
  sleep "$SECS"
  c1=$(ticks "$CHILD") b1=$(ticks "$PID_cpu") h1=$(ticks "$PID_host")
  awk -v w="$1" -v c=$((c1 - c0)) -v b=$((b1 - b0)) -v h=$((h1 - h0)) -v hz="$HZ" -v s="$SECS" 'BEGIN {
    r = b > 0 ? sprintf("%.2f", c / b) : "-"
    printf "%-15s player child %5.2f %%  computer player %5.2f %%  ratio %s  (the window: %.1f %%)\n", w, 100 * c / hz / s, 100 * b / hz / s, r, 100 * h / hz / s
  }'
}

start_windowed host --host
wait_for 30 listening || fail "the host does not listen"
start_paced cpu --join 127.0.0.1 --ai easy --bot 5
sleep 2
xdotool windowactivate --sync "$WID_host" >/dev/null 2>&1
xdotool key --window "$WID_host" shift
wait_for 10 has_player || fail "Left Shift starts no player"
CHILD=$(player)
sleep 2
measure "round buttons:"
xdotool mousemove --window "$WID_host" 416 480 click 1  # take part, at 2x
sleep 2
measure "in a round:"
