#!/usr/bin/env bash
# Four machines, one match: a hard computer player hosts three random bots until the
# first player has won three rounds. Every machine crowns the same player in the same
# round and frame, writes the same results (round lines and the match line), and logs the
# same sounds for the battle's events; each round's log ends with its winner at the frame
# the results give, and every round has its countdown, its start and its explosions.
. "$(dirname "$0")/lib.sh"

ROUNDS=8
start host --host --clients 3 --ai hard --rounds $ROUNDS --results "$WORK/host.res" --sound-log "$WORK/host.snd"
wait_for 30 listening || fail "host does not listen"
for c in 1 2 3; do
  start c$c --join 127.0.0.1 --bot $((c + 10)) --results "$WORK/c$c.res" --sound-log "$WORK/c$c.snd"
done
ended_ok "$LIMIT" "$PID_host" "$PID_c1" "$PID_c2" "$PID_c3"

for c in 1 2 3; do
  cmp -s "$WORK/host.res" "$WORK/c$c.res" || fail "results differ: $(diff "$WORK/host.res" "$WORK/c$c.res" | head -n 4)"
done
grep -q '^match ' "$WORK/host.res" || fail "nobody was crowned in $ROUNDS rounds: $(tr '\n' ';' <"$WORK/host.res")"
# match MATCH ROUND CHAMPION, after the line of the round that won it, whose winner it is.
awk 'prev != "" && /^match / {
       split(prev, r, " ")
       if (NF != 4 || $3 != r[1] || $4 != r[3] || $4 < 0) { print "bad match line: " $0 " after " prev; exit 1 }
     }
     { prev = $0 }' "$WORK/host.res" || fail "malformed match line"

# The battle's sounds (ROUND:FRAME lines, joins and leaves aside, as each machine sees
# others come and go) are the same on every machine. Each machine hears its own bombs and
# pick-ups as its picture shows them, ahead of their confirmed frames, so the lines are
# compared as sets: the same sound of the same frame, once on every machine.
battle_sounds() { grep -E '^[0-9]+:[0-9]+ ' "$1" | grep -Ev ' (join|leave) '; }
battle_sounds "$WORK/host.snd" >"$WORK/host.events"
[ -s "$WORK/host.events" ] || fail "no battle sounds logged"
sort "$WORK/host.events" >"$WORK/host.sorted"
for c in 1 2 3; do
  battle_sounds "$WORK/c$c.snd" | sort >"$WORK/c$c.sorted"
  cmp -s "$WORK/host.sorted" "$WORK/c$c.sorted" ||
    fail "sounds differ on c$c: $(diff "$WORK/host.sorted" "$WORK/c$c.sorted" | head -n 4)"
done

# Each round as the results tell it: its last sound is its winner's (win, crown, or draw)
# in its last frame; the crown is the match line's; the countdown and start in frames 1
# to 91; at least one explosion; nothing twice.
grep -v '^match ' "$WORK/host.res" | while read -r round frames winner; do
  last=$(grep "^$round:" "$WORK/host.events" | tail -n 1)
  case $winner in
    -1) want="$round:$frames draw" ;;
    *) if grep -qx "match [0-9]* $round $winner" "$WORK/host.res"; then want="$round:$frames crown $winner"
       else want="$round:$frames win $winner"; fi ;;
  esac
  [ "$last" = "$want" ] || { echo "round $round ends with '$last', not '$want'"; exit 1; }
  for s in "1 count 3" "31 count 2" "61 count 1" "91 start"; do
    grep -qx "$round:${s%% *} ${s#* }" "$WORK/host.events" || { echo "round $round: no '$s'"; exit 1; }
  done
  grep -q "^$round:[0-9]* explosion$" "$WORK/host.events" || { echo "round $round: no explosion"; exit 1; }
done || fail "the sounds do not tell the rounds as the results do"
dups=$(sort "$WORK/host.events" | uniq -d | grep -v ' lay \| item ' | head -n 3)
[ -z "$dups" ] || fail "a sound logged twice: $dups"
echo "ok: $(tr '\n' ';' <"$WORK/host.res")"
