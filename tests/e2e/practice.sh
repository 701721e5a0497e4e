#!/usr/bin/env bash
# Practice on one machine: a host starts its computer players as child processes. A
# scripted practice plays its rounds and ends with status 0, leaving no computer player
# behind; a practice host killed mid-round takes all of its computer players with it.
. "$(dirname "$0")/lib.sh"

# The computer players of this run's battle: processes joining our port.
computer_players() {
  local f n=0
  for f in /proc/[0-9]*/cmdline; do
    # A process may end between the listing and the read.
    { tr '\0' ' ' <"$f"; } 2>/dev/null | grep -q -- "--join 127.0.0.1 --port $PORT --ai" && n=$((n + 1))
  done
  echo "$n"
}
none_left() { [ "$(computer_players)" = 0 ]; }

start host --practice 3:hard --bot 1 --rounds 5 --results "$WORK/host.results"
ended_ok "$LIMIT" "$PID_host"
rounds=$(grep -vc '^match ' "$WORK/host.results")
[ "$rounds" = 5 ] || fail "$rounds rounds recorded, not 5"
wait_for 10 none_left || fail "$(computer_players) computer players outlived their host"

start host2 --practice 3:normal --bot 2 --trace "$WORK/host2.trace"
wait_for 120 round_running "$WORK/host2.trace" 1 || fail "no practice round ran"
[ "$(computer_players)" = 3 ] || fail "$(computer_players) computer players, not 3"
kill -9 "$PID_host2"
wait_for 10 none_left || fail "$(computer_players) computer players outlived their killed host"
echo "ok"
