#!/usr/bin/env bash
# The host is cut off in the middle of a round: every client, hearing nothing, is back
# at the title within 12 s; the host, hearing none of them, drops them all and ends its
# battle too. Then the cut is lifted.
. "$(dirname "$0")/lib.sh"
. "$HERE/lib_netns.sh"
four_machines
start_battle 3
wait_for 120 round_running "$WORK/h.trace" 2 || fail "round 2 never ran"

cut_off h
cut_at=$(now)
report=""
for i in 1 2 3; do
  eval "pid=\$PID_c$i"
  left=$(awk -v t="$(since "$cut_at")" 'BEGIN { printf "%d", 13 - t }')
  wait_exit "$pid" "$left"
  [ "$STATUS" = 0 ] || fail "client c$i did not go back to the title within 12 s ($STATUS; its last frame" \
    "'$(tail -n 1 "$WORK/c$i.trace")', the host's '$(tail -n 1 "$WORK/h.trace")')"
  grep -q "the host has been silent" "$WORK/c$i.log" || fail "client c$i did not say why it left"
  back=$(since "$cut_at")
  awk -v t="$back" 'BEGIN { exit !(t < 12) }' || fail "client c$i was back at the title only after $back s"
  report="$report c$i $back s"
done
ended_ok 30 "$PID_h"
lift_cut h
for i in 1 2 3; do prefix_of "$WORK/c$i.trace" "$WORK/h.trace" || fail "c$i's frames differ from the host's"; done
echo "ok: back at the title after the cut:$report"
