#!/usr/bin/env bash
# A hard computer player hosts, a normal and an easy one join: three rounds end, every
# machine writes the same results, each with the frames its trace counts for the round;
# a results file that cannot be written fails the run at once with one line.
. "$(dirname "$0")/lib.sh"

start host --host --clients 2 --ai hard --rounds 3 --results "$WORK/host.res" --trace "$WORK/host.trace"
wait_for 30 listening || fail "host does not listen"
start c1 --join 127.0.0.1 --ai normal --bot 5 --results "$WORK/c1.res" --trace "$WORK/c1.trace"
start c2 --join 127.0.0.1 --ai easy --bot 6 --results "$WORK/c2.res" --trace "$WORK/c2.trace"

ended_ok "$LIMIT" "$PID_host" "$PID_c1" "$PID_c2"
same_trace "$WORK/host.trace" "$WORK/c1.trace" "$WORK/c2.trace"
rounds=$(grep -vc '^match ' "$WORK/host.res")
[ "$rounds" -eq 3 ] || fail "host wrote $rounds round lines, not 3"
cmp -s "$WORK/host.res" "$WORK/c1.res" || fail "results differ: $(diff "$WORK/host.res" "$WORK/c1.res" | head -n 4)"
cmp -s "$WORK/host.res" "$WORK/c2.res" || fail "results differ: $(diff "$WORK/host.res" "$WORK/c2.res" | head -n 4)"
# ROUND FRAMES WINNER: rounds 1..3 in order, the frames each ran as the trace counts them.
grep -v '^match ' "$WORK/host.res" |
  awk '{ if ($1 != NR || $2 < 1 || $3 < -1 || $3 > 9) { print "bad line " NR ": " $0; exit 1 } }' ||
  fail "malformed results"
for r in 1 2 3; do
  frames=$(awk -v r=$r '$1 == r { n = $2 } END { print n + 0 }' "$WORK/host.trace")
  want=$(awk -v r=$r '$1 == r { print $2 }' "$WORK/host.res")
  [ "$frames" = "$want" ] || fail "round $r ran $frames frames in the trace, $want in the results"
done

"$GAME" --headless --host --port "$PORT" --ai hard --results "$WORK/no/such/dir/r.txt" --frames 50 \
  >"$WORK/bad.log" 2>&1
status=$?
[ $status -eq 3 ] || fail "an unwritable results file ended with status $status, not 3"
grep -q "cannot write the results" "$WORK/bad.log" || fail "no message for the unwritable results file"
[ "$(wc -l <"$WORK/bad.log")" -eq 1 ] || fail "more than one line for the unwritable results file"
echo "ok: $(cat "$WORK/host.res" | tr '\n' ';')"
