#!/usr/bin/env bash
# Four machines over a link whose round trip is 100 ms. Our clients send their inputs
# ahead, so five rounds run well above plain lockstep's 10 frames per second (a loose
# bound: bench/latency.sh has the figures), every trace identical; their pictures run
# ahead of the confirmed frames, so each client's own character answers in the first
# frame drawn after its key (the median over its presses). Then one client whose UDP is
# refused (tests/e2e/no_udp.c: it never hears the host's abilities) plays plain beside
# two that send ahead: every trace identical again.
. "$(dirname "$0")/lib.sh"
. "$HERE/lib_netns.sh"
. "$HERE/../../bench/lib_rate.sh"
NO_UDP=$(dirname "$GAME")/no_udp.so
[ -f "$NO_UDP" ] || fail "no $NO_UDP"

# battle ROUNDS PLAIN: the host and three bot clients, client PLAIN (0: none) without UDP.
battle() {
  four_machines
  delay_link h 50 0
  start_in h --host --clients 3 --bot 1 --rounds "$1" --trace "$WORK/h.trace"
  wait_for 30 listening_in h || fail "the host does not listen"
  local i
  for i in 1 2 3; do
    if [ "$i" = "$2" ]; then
      local ns
      eval "ns=\$NS_c$i"
      ip netns exec "$ns" env LD_PRELOAD="$NO_UDP" "$GAME" --headless --port "$PORT" --join "$ADDR_h" \
        --bot "$((i + 40))" --trace "$WORK/c$i.trace" >"$WORK/c$i.log" 2>&1 &
      watch_game "c$i" $!
    else
      start_in "c$i" --join "$ADDR_h" --bot "$((i + 40))" --trace "$WORK/c$i.trace" --shown-log "$WORK/c$i.shown"
    fi
  done
  sample_trace 0.5 - "$PID_h" "$WORK/h.trace" >"$WORK/samples" &
  local sampler=$!
  ended_ok "$LIMIT" "$PID_h" "$PID_c1" "$PID_c2" "$PID_c3"
  wait "$sampler"
  [ "$(last_round "$WORK/h.trace")" -ge "$1" ] || fail "fewer than $1 rounds"
  same_traces h c1 c2 c3
  RATE=$(frames_per_second_while_running "$WORK/samples" | awk '{ print $1 }')
  FRAMES=$(lines "$WORK/h.trace")
  RESPONSE=$(responses "$WORK"/c?.shown | median_most | awk '{ print $1 }')
  AHEAD=$(cat "$WORK"/c?.shown | awk '{ s += $3 } END { if (NR) printf "%.1f", s / NR }')
  netns_cleanup
  rm -f "$WORK"/*.trace "$WORK"/*.shown
}

battle 5 0
awk -v r="${RATE:-0}" 'BEGIN { exit !(r > 20) }' || fail "sent ahead, the rounds ran at only ${RATE:-no} frames per second"
[ "$RESPONSE" = 1 ] || fail "the own character answered in ${RESPONSE:-no} frames (median), not in the first drawn"
awk -v a="${AHEAD:-0}" 'BEGIN { exit !(a >= 2) }' || fail "the pictures ran only ${AHEAD:-no} frames ahead at 100 ms"
ahead=$RATE ahead_frames=$FRAMES response=$RESPONSE frames_ahead=$AHEAD
battle 1 2
echo "ok: sent ahead, ${ahead} frames/s, ${ahead_frames} identical frames, own response ${response} frame, pictures ${frames_ahead} frames ahead; one plain beside two ahead, ${RATE} frames/s, ${FRAMES} identical frames"
