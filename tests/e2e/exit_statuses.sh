#!/usr/bin/env bash
# Small scripted runs whose exit status must tell what happened (the README's "Exit
# status" table): done as asked, bad usage, a file not written, a screenshot's frame not
# reached, no connection, a port already taken, and a battle that never began because
# the host hung up at once.
. "$(dirname "$0")/lib.sh"
PEER=$(dirname "$GAME")/bad_peer
NOWHERE=$WORK/no-such-directory
not_listening() { ! listening; }

# Each case: the status, what runs beside the game (none; host: a bot host that plays one
# round; hangup: a host that accepts and closes at once; taken: something else listening
# on the port), and the game's options (every run is headless and unpaced, on this run's
# port). /dev/full takes the file open and refuses every write.
CASES=(
  "0|none|--frames 5"
  "0|none|--frames 12 --trace $WORK/t.txt --screenshot 3:$WORK/a.png --screenshot 12:$WORK/b.png"
  "0|none|--host --frames 20"
  "2|none|--trace --frames 5"
  "2|none|--frames 3000000000"
  "2|none|--join 1.2.3"
  "2|none|--host --rounds 2"
  "3|none|--frames 5 --trace $NOWHERE/t.txt"
  "3|none|--frames 5 --screenshot 3:$NOWHERE/x.png"
  "3|none|--frames 10 --screenshot 20:$WORK/late.png --screenshot 5:$NOWHERE/x.png"
  "4|none|--frames 10 --screenshot 20:$WORK/late.png"
  "1|none|--join 127.0.0.1"
  "1|taken|--host"
  "0|host|--join 127.0.0.1 --bot 2 --trace $WORK/c.txt"
  "3|host|--join 127.0.0.1 --bot 2 --trace /dev/full"
  "5|hangup|--join 127.0.0.1"
  "5|hangup|--join 127.0.0.1 --bot 3 --rounds 2 --frames 100000"
)

n=0
for c in "${CASES[@]}"; do
  IFS='|' read -r want beside args <<<"$c"
  n=$((n + 1))
  peer=""
  case $beside in
    hangup) "$PEER" host-hangup --port "$PORT" --limit 60 >"$WORK/peer$n.log" 2>&1 & peer=$! ;;
    taken) "$PEER" host-silent --port "$PORT" --limit 60 --hold 60 >"$WORK/peer$n.log" 2>&1 & peer=$! ;;
    host)
      start "host$n" --host --bot 1 --clients 1 --rounds 1
      eval "peer=\$PID_host$n"
      ;;
  esac
  if [ -n "$peer" ]; then
    PIDS+=("$peer")
    wait_for 30 listening || fail "case $n: the $beside peer does not listen"
  fi
  # shellcheck disable=SC2086 # the options are words apart by spaces
  start "case$n" $args
  eval "pid=\$PID_case$n"
  wait_exit "$pid" 120
  [ "$STATUS" = "$want" ] || fail "case $n ($beside: $args) ended with $STATUS, not $want: $(cat "$WORK/case$n.log")"
  if [ "$want" != 0 ]; then
    [ -s "$WORK/case$n.log" ] || fail "case $n ($args) ended with $want and said nothing"
  fi
  [ -n "$peer" ] && { kill "$peer" 2>/dev/null; wait "$peer" 2>/dev/null; }
  # The next case may take the port again only once nothing listens on it.
  wait_for 30 not_listening || fail "case $n left the port listening"
done

# What the successful run was asked to write is there.
[ -s "$WORK/a.png" ] && [ -s "$WORK/b.png" ] || fail "the screenshots of frames 3 and 12 are missing"
[ -f "$WORK/t.txt" ] || fail "the trace file is missing"
[ "$(last_round "$WORK/c.txt")" = 1 ] || fail "the client's trace does not show its round"
[ -e "$WORK/late.png" ] && fail "a screenshot of a frame never reached was written"
echo "ok: $n runs ended with the status they should"
