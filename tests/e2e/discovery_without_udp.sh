#!/usr/bin/env bash
# Looking for games where no UDP socket can be had (tests/e2e/no_udp.c refuses them):
# the local networks cannot be asked, which is said once, and the matchmaking server's
# games are listed all the same. In a namespace of the run's own.
. "$(dirname "$0")/lib.sh"
NO_UDP=$(dirname "$GAME")/no_udp.so
[ -f "$NO_UDP" ] || fail "no $NO_UDP (built with the tests)"
# A sanitized build's runtime must come first among the preloaded libraries.
ASAN_RUNTIME=$(ldd "$GAME" | awk '/libasan/ { print $3 }')
PRELOAD=${ASAN_RUNTIME:+$ASAN_RUNTIME:}$NO_UDP
make_namespaces 1
export NS=$NS_1
LOBBY=$((PORT + 10))

ip netns exec "$NS" "$GAME" --lobby-server --port "$LOBBY" >"$WORK/lobby.log" 2>&1 &
PIDS+=($!)
wait_for 30 listening_in "$NS" "$LOBBY" || fail "the lobby server does not listen"
ip netns exec "$NS" "$GAME" --headless --host --port "$PORT" --lobby "127.0.0.1:$LOBBY" >"$WORK/host.log" 2>&1 &
PIDS+=($!)
wait_for 30 grep -q "game appears: 127.0.0.1 $PORT " "$WORK/lobby.log" || fail "the host was never listed by the server"

ip netns exec "$NS" env LD_PRELOAD="$PRELOAD" "$GAME" --find-games 5 --port "$PORT" --lobby "127.0.0.1:$LOBBY" \
  >"$WORK/found.txt" 2>"$WORK/found.err"
status=$?
[ "$status" = 0 ] || fail "--find-games without UDP ended with $status: $(cat "$WORK/found.err")"
grep -Eq "^127\.0\.0\.1 $PORT 1 open .+" "$WORK/found.txt" || fail "the server's game is not listed: $(cat "$WORK/found.txt")"
said=$(grep -c "cannot look for games on the local network" "$WORK/found.err")
[ "$said" = 1 ] || fail "the missing UDP socket was said $said times: $(head -n 5 "$WORK/found.err")"
# Without a server to ask as well, there is nothing to look with.
ip netns exec "$NS" env LD_PRELOAD="$PRELOAD" "$GAME" --find-games 1 --port "$PORT" >/dev/null 2>"$WORK/alone.err"
status=$?
[ "$status" != 0 ] || fail "--find-games with nothing to ask ended with 0"
echo "ok: without UDP, said once ($(head -n 1 "$WORK/found.err")), the server's game listed; nothing to ask ends with $status"
