#!/usr/bin/env bash
# How computer players fare: one host and three clients on loopback, unpaced, for ROUNDS
# rounds each case; every round's winner read from the host's --results.
#   a. one hard computer player against three random bots: it should win >= 80 %;
#   b. four hard ones: every round ends, the median within 3000 frames, none past 6000,
#      each wins 10 % to 40 %;
#   c. one of each level and a random bot: wins ordered hard > normal > easy, and easy at
#      least as many as the random bot (against hard and normal, easy wins few rounds);
#   d. paced at the game's 30 ms a frame for SECONDS: each hard computer player's share of
#      one core (utime + stime from /proc against the wall time);
#   e. one hard computer player against three easy ones: it should win >= 70 %;
#   f. one normal computer player against three easy ones: it should win >= 45 %;
#   g. one easy computer player against three random bots: it should win >= 75 %.
# usage: bench/ai_winshare.sh path/to/kerblam [ROUNDS] [SECONDS]
# AI_BENCH_CASES picks the cases to run (letters, "abcdefg" by default).
set -u
GAME=${1:?usage: $0 path/to/kerblam [ROUNDS] [SECONDS]}
ROUNDS=${2:-100}
SECS=${3:-30}
LIMIT=${AI_BENCH_LIMIT:-900}  # seconds a case may take at most
CASES=${AI_BENCH_CASES:-abcdefg}
FREE_PORT=$(dirname "$GAME")/free_port
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kerblam-ai.XXXXXX")
trap 'kill -9 $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT

listening() { awk -v p="$(printf ':%04X' "$1")" '$2 ~ p"$" && $4 == "0A" { ok = 1 } END { exit !ok }' /proc/net/tcp; }
# Connections the host has accepted on the port.
accepted() { awk -v p="$(printf ':%04X' "$1")" '$2 ~ p"$" && $4 == "01" { n++ } END { print n + 0 }' /proc/net/tcp; }

# start_seats NAME PACING SEAT0 SEAT1...: a seat is "ai:LEVEL" or "bot"; slot 0 is the
# host. The clients join one after the other, so that seat k plays slot k. Sets PIDS.
start_seats() {
  local name=$1 pacing=$2
  shift 2
  local seat args i=0
  PORT=$("$FREE_PORT")
  local port=$PORT
  PIDS=()
  for seat in "$@"; do
    args=(--headless $pacing --port "$port" --bot $((i * 7 + 3)))
    [ "${seat%%:*}" = ai ] && args+=(--ai "${seat#ai:}")
    if [ $i = 0 ]; then
      "$GAME" "${args[@]}" --host --clients $(($# - 1)) --rounds "$ROUNDS" --results "$WORK/$name.res" \
        >"$WORK/$name.host.log" 2>&1 &
      PIDS+=($!)
      for _ in $(seq 200); do listening "$port" && break; sleep 0.05; done
    else
      "$GAME" "${args[@]}" --join 127.0.0.1 >"$WORK/$name.$i.log" 2>&1 &
      PIDS+=($!)
      for _ in $(seq 200); do [ "$(accepted "$port")" -ge $i ] && break; sleep 0.05; done
    fi
    i=$((i + 1))
  done
}

# play NAME SEAT0 SEAT1 SEAT2 SEAT3: unpaced, until the host has seen ROUNDS rounds end.
play() {
  local name=$1
  shift
  start_seats "$name" --no-pacing "$@"
  local deadline=$((SECONDS + LIMIT))
  while kill -0 "${PIDS[0]}" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then
      echo "  (stopped after $LIMIT s)"
      { kill -9 "${PIDS[@]}"; wait "${PIDS[@]}"; } 2>/dev/null
      break
    fi
    sleep 0.5
  done
  wait "${PIDS[@]}" 2>/dev/null
  # The round lines alone: the shares count rounds, not matches.
  [ -f "$WORK/$name.res" ] && sed -i '/^match /d' "$WORK/$name.res"
}

# report NAME LABEL0..LABEL3: win shares by slot, draws, round lengths.
report() {
  local name=$1
  shift
  awk -v labels="$*" -v want="$ROUNDS" '
    BEGIN { n = split(labels, label, " ") }
    { ++rounds; ++wins[$3]; frames[rounds] = $2; if ($2 > longest) longest = $2 }
    END {
      printf "  rounds ended: %d of %d\n", rounds, want
      for (s = 0; s < n; ++s) printf "  slot %d %-12s %5.1f %% of rounds\n", s, label[s + 1], rounds ? 100 * wins[s] / rounds : 0
      printf "  nobody left   %5.1f %%\n", rounds ? 100 * wins[-1] / rounds : 0
      # median of the round lengths
      for (i = 1; i <= rounds; ++i) for (j = i + 1; j <= rounds; ++j) if (frames[j] < frames[i]) { t = frames[i]; frames[i] = frames[j]; frames[j] = t }
      printf "  round frames: median %d, longest %d\n", rounds ? frames[int((rounds + 1) / 2)] : 0, longest
    }' "$WORK/$name.res"
}

share() { awk -v s="$2" '{ ++n; if ($3 == s) ++w } END { printf "%.1f", n ? 100 * w / n : 0 }' "$WORK/$1.res"; }
verdict() { if awk "BEGIN { exit !($1) }"; then echo "  goal met: $2"; else echo "  goal NOT met: $2"; fi; }

wanted() { [[ $CASES == *$1* ]]; }
label() { case $1 in ai:*) echo "${1#ai:}" ;; *) echo "$1" ;; esac; }

# one_against CASE GOAL SEAT0 SEAT1 SEAT2 SEAT3: slot 0 against the three others, where it
# should win at least GOAL % of the rounds.
one_against() {
  local name=$1 goal=$2
  shift 2
  local us them
  us=$(label "$1")
  them=$(label "$2")
  wanted "$name" || return 0
  echo "== $name. $1 against $2 $3 $4, $ROUNDS rounds"
  play "$name" "$@"
  report "$name" "$us" "$them" "$them" "$them"
  verdict "$(share "$name" 0) >= $goal" "$us wins at least $goal %"
}

one_against a 80 ai:hard bot bot bot

if wanted b; then
  echo "== b. four hard computer players, $ROUNDS rounds"
  play b ai:hard ai:hard ai:hard ai:hard
  report b hard hard hard hard
  ended=$(wc -l <"$WORK/b.res")
  median=$(sort -n -k2 "$WORK/b.res" | awk '{ f[NR] = $2 } END { print f[int((NR + 1) / 2)] + 0 }')
  longest=$(sort -n -k2 "$WORK/b.res" | tail -n 1 | awk '{ print $2 + 0 }')
  verdict "$ended == $ROUNDS" "every round ends"
  verdict "$median <= 3000 && $longest <= 6000" "median within 3000 frames, none past 6000"
  verdict "$(share b 0) >= 10 && $(share b 0) <= 40 && $(share b 1) >= 10 && $(share b 1) <= 40 && $(share b 2) >= 10 && $(share b 2) <= 40 && $(share b 3) >= 10 && $(share b 3) <= 40" "each wins 10 % to 40 %"
fi

if wanted c; then
  echo "== c. hard, normal, easy and a random bot, $ROUNDS rounds"
  play c ai:hard ai:normal ai:easy bot
  report c hard normal easy bot
  verdict "$(share c 0) > $(share c 1) && $(share c 1) > $(share c 2) && $(share c 2) >= $(share c 3)" "wins ordered hard > normal > easy >= random"
fi

# paced LABEL SEAT...: each process's share of one core over SECS seconds of paced play.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
paced() {
  local label=$1
  shift
  ROUNDS=1000000 start_seats "d-$label" "" "$@"
  sleep 3  # joining and the first handshake
  local hz p k=0 w0 w1
  hz=$(getconf CLK_TCK)
  declare -A t0
  for p in "${PIDS[@]}"; do t0[$p]=$(ticks "$p"); done
  w0=$EPOCHREALTIME
  sleep "$SECS"
  w1=$EPOCHREALTIME
  for p in "${PIDS[@]}"; do
    awk -v a="${t0[$p]}" -v b="$(ticks "$p")" -v hz="$hz" -v w0="$w0" -v w1="$w1" -v k=$k -v l="$label" \
      'BEGIN { printf "  %s, slot %d (%s): %.2f %% of one core\n", l, k, k == 0 ? "host" : "client", 100 * (b - a) / hz / (w1 - w0) }'
    k=$((k + 1))
  done
  { kill -9 "${PIDS[@]}"; wait "${PIDS[@]}"; } 2>/dev/null
}

if wanted d; then
  echo "== d. at the game's own pace for $SECS s: four hard computer players, then four random bots"
  paced "hard" ai:hard ai:hard ai:hard ai:hard
  paced "random bot" bot bot bot bot
  echo "  (goal: a computer player's process at most 2 % of one core; the random bots show what the"
  echo "   process costs without it)"
fi

one_against e 70 ai:hard ai:easy ai:easy ai:easy
one_against f 45 ai:normal ai:easy ai:easy ai:easy
one_against g 75 ai:easy bot bot bot
