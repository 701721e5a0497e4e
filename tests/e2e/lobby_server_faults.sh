#!/usr/bin/env bash
# The matchmaking server where its process runs short: the reader of its log lines goes
# away (it goes on serving, no SIGPIPE), and it runs out of descriptors under a held
# flood (it does not spin at full CPU, and serves again, during the flood and after).
# In a namespace of the run's own, so that the lobby's queries reach no network.
. "$(dirname "$0")/lib.sh"
FLOOD=$(dirname "$GAME")/lobby_flood
make_namespaces 1
export NS=$NS_1
LOBBY=$((PORT + 10))
ip -n "$NS" addr add 198.18.1.1/24 dev lo || fail "cannot give the namespace its flood's addresses"

# cpu_ticks PID: the process's user and system time, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# answers WHAT: one list request from another source is answered in full.
answers() {
  ip netns exec "$NS" "$FLOOD" --port "$LOBBY" --bind 198.18.1.250 --mode lists --hold 1 --limit 10 >"$WORK/$1.txt" 2>&1
  grep -Eq "^lists: [1-9]" "$WORK/$1.txt"
}

# 1. The log's reader goes away after the first line; then a game appears.
mkfifo "$WORK/log.fifo"
ip netns exec "$NS" "$GAME" --lobby-server --port "$LOBBY" >"$WORK/log.fifo" 2>"$WORK/lobby1.log" &
PID_lobby=$!
PIDS+=($PID_lobby)
head -n 1 <"$WORK/log.fifo" >"$WORK/first.txt"
wait_for 30 listening_in "$NS" "$LOBBY" || fail "the lobby server does not listen"
ip netns exec "$NS" "$GAME" --headless --host --port "$((PORT + 1))" --lobby "127.0.0.1:$LOBBY" >"$WORK/host.log" 2>&1 &
PIDS+=($!)
listed() { in_ns "$GAME" --find-games 2 --port 1 --lobby "127.0.0.1:$LOBBY" 2>/dev/null | grep -q "^127\.0\.0\.1 $((PORT + 1)) "; }
wait_for 30 listed
kill -0 "$PID_lobby" 2>/dev/null || { wait "$PID_lobby"; fail "the lobby server ended (status $?) when its log's reader went away"; }
listed || fail "the game is not listed once the log's reader went away"
kill -9 "$PID_lobby"
wait "$PID_lobby" 2>/dev/null

# 2. At most 16 descriptors, 40 connections held from five addresses.
ip netns exec "$NS" prlimit --nofile=16:16 "$GAME" --lobby-server --port "$LOBBY" >"$WORK/lobby2.log" 2>&1 &
PID_lobby=$!
PIDS+=($PID_lobby)
wait_for 30 listening_in "$NS" "$LOBBY" || fail "the lobby server with 16 descriptors does not listen"
ip netns exec "$NS" "$FLOOD" --port "$LOBBY" --bind 198.18.1.1 --mode hold --sources 5 --per-source 8 --hold 8 \
  --limit 30 >"$WORK/flood.log" 2>&1 &
PID_flood=$!
PIDS+=($PID_flood)
wait_for 30 grep -q "opened" "$WORK/flood.log" || fail "the flood never started"
sleep 1
before=$(cpu_ticks "$PID_lobby")
sleep 3
used=$(( $(cpu_ticks "$PID_lobby") - before ))
hz=$(getconf CLK_TCK)
# Idle but for the flood's first moment: a tenth of the time at most (a spin uses all).
[ "$used" -le $((3 * hz / 10)) ] || fail "the lobby server used $used ticks of CPU in 3 s (of $((3 * hz))) without descriptors"
kill -0 "$PID_flood" 2>/dev/null || fail "the flood was over before it was measured"
answers during || fail "a list request during the flood was not answered: $(cat "$WORK/during.txt")"
wait_exit "$PID_flood" 40
answers after || fail "a list request after the flood was not answered: $(cat "$WORK/after.txt")"
kill -0 "$PID_lobby" 2>/dev/null || fail "the lobby server died"
echo "ok: serving after its log's reader left; $used of $((3 * hz)) CPU ticks in 3 s with no descriptor left, answered during and after the flood"
