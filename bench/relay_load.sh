#!/usr/bin/env bash
# What the relay costs: a matchmaking server with a relay on loopback, GAMES games of
# PLAYERS players relayed by it (bench/relay_load.cpp: each host from an address of its
# own, every client joined through the game's relay port), first held IDLE seconds without
# a byte (the baseline, in the same run), then SECONDS of battles at the game's 30 ms a
# frame. Prints the server's CPU (share of one core) in both, the ratio, its memory
# (resident now and at most), and whether every byte came through. Bounded: the games,
# the seconds, and a watchdog.
# usage: bench/relay_load.sh path/to/kerblam [GAMES] [PLAYERS] [SECONDS] [IDLE]
set -u
GAME=${1:?usage: $0 path/to/kerblam [GAMES] [PLAYERS] [SECONDS] [IDLE]}
GAMES=${2:-100} PLAYERS=${3:-4} SECS=${4:-20} IDLE=${5:-10}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
E2E_LIMIT=$((SECS + IDLE + 120))
. "$ROOT/tests/e2e/lib.sh" "$GAME"
LOAD=$(dirname "$GAME")/relay_load
[ -x "$LOAD" ] || fail "no $LOAD (build the benchmarks)"

LOBBY=$PORT
RELAY=$("$FREE_PORT")
"$GAME" --lobby-server --port "$LOBBY" --relay "$RELAY-$((RELAY + GAMES + 20))" >"$WORK/lobby.log" 2>&1 &
watch_game lobby $!
wait_for 30 listening || fail "the lobby server does not listen"
"$LOAD" --lobby "$LOBBY" --games "$GAMES" --players "$PLAYERS" --seconds "$SECS" --idle "$IDLE" >"$WORK/load.log" 2>&1 &
watch_game load $!

ticks() { awk '{ print $14 + $15 }' "/proc/$PID_lobby/stat"; }
HZ=$(getconf CLK_TCK)
wait_for $((IDLE + 120)) grep -q "relayed$" "$WORK/load.log" || wait_for 120 grep -q "games of" "$WORK/load.log" ||
  fail "the games were not relayed: $(cat "$WORK/load.log")"
t0=$(ticks) s0=$(now_ms)
wait_for $((IDLE + 60)) grep -q "battles begin" "$WORK/load.log" || fail "the battles never began"
t1=$(ticks) s1=$(now_ms)
wait_exit "$PID_load" $((SECS + 60))
load_status=$STATUS
t2=$(ticks) s2=$(now_ms)
rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$PID_lobby/status")
hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$PID_lobby/status")
share() { awk -v t="$1" -v ms="$2" -v hz="$HZ" 'BEGIN { printf "%.2f", 100 * t / hz / (ms / 1000) }'; }
idle=$(share $((t1 - t0)) $((s1 - s0)))
busy=$(share $((t2 - t1)) $((s2 - s1)))
echo "$(tail -n 1 "$WORK/load.log")"
echo "server CPU: idle with $GAMES games relayed ${idle}% of a core; with $GAMES battles of $PLAYERS players ${busy}% ($(awk -v a="$busy" -v b="$idle" 'BEGIN { if (b > 0) printf "%.1fx", a / b; else print "idle at 0" }') the idle)"
echo "server memory: ${rss} KB resident, ${hwm} KB at most"
[ "$load_status" = 0 ] || fail "the load ended with $load_status: bytes were lost"
