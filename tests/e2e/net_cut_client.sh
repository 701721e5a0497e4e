#!/usr/bin/env bash
# A client is cut off in the middle of a round: every packet to and from it is dropped,
# as when a cable is pulled. The host drops it once the silence limit has passed and
# runs on with the others within 12 s, their traces identical; the cut client, hearing
# nothing, is back at the title within 12 s. Then the cut is lifted, and nothing hangs
# or crashes: the battle ends normally.
. "$(dirname "$0")/lib.sh"
. "$HERE/lib_netns.sh"
four_machines
start_battle 3
wait_for 120 round_running "$WORK/h.trace" 2 || fail "round 2 never ran"

cut_off c2
cut_at=$(now)
at_cut=$(lines "$WORK/h.trace")
went_on_after "$WORK/h.trace" "$WORK/h.log" "slot .* silent for" 12 ||
  fail "the host did not drop the cut client and go on within 12 s"
went_on=$WENT_ON
wait_exit "$PID_c2" "$(awk -v t="$went_on" 'BEGIN { printf "%d", 13 - t }')"
[ "$STATUS" = 0 ] || fail "the cut client did not go back to the title within 12 s ($STATUS)"
back_at=$(since "$cut_at")
awk -v t="$back_at" 'BEGIN { exit !(t < 12) }' || fail "the cut client was back at the title only after $back_at s"
grep -q "the host has been silent" "$WORK/c2.log" || fail "the cut client did not say why it left"
lift_cut c2

ended_ok "$LIMIT" "$PID_h" "$PID_c1" "$PID_c3"
[ "$(last_round "$WORK/h.trace")" -ge 3 ] || fail "the battle did not go on after the cut"
same_traces h c1 c3
prefix_of "$WORK/c2.trace" "$WORK/h.trace" || fail "the cut client's frames differ from the host's"
echo "ok: cut at frame line $at_cut; the host went on after $went_on s, the cut client was at the title after $back_at s; $(lines "$WORK/h.trace") identical frames"
