#!/usr/bin/env bash
# Two on one keyboard, in a real window: at the host's round buttons, with a computer
# player joined from outside, Left Shift (the second set's bomb key) adds a player of
# this machine, a child of the game without a window that joins the battle as a client;
# Tab there removes it again and its child ends, the host's battle going on.
. "$(dirname "$0")/lib.sh"
start_desktop 1920x1080
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

# clients N: the host's port has N connections up.
clients() {
  [ "$(awk -v p="$(printf ':%04X' "$PORT")" '$2 ~ p"$" && $4 == "01"' /proc/net/tcp /proc/net/tcp6 | wc -l)" = "$1" ]
}
player() { pgrep -P "$PID_host" -f -- '--local-player' | head -n 1; }
has_player() { [ -n "$(player)" ]; }

start_windowed host --host
wait_for 30 listening || fail "the host does not listen"
start cpu --join 127.0.0.1 --ai easy
wait_for 30 clients 1 || fail "the computer player does not connect"
xdotool windowactivate --sync "$WID_host" >/dev/null 2>&1

xdotool key --window "$WID_host" shift
wait_for 10 has_player || fail "Left Shift at the round buttons starts no player"
C=$(player)
args=$(tr '\0' ' ' </proc/"$C"/cmdline)
case "$args" in
  *"--join 127.0.0.1 --port $PORT --local-player "*) ;;
  *) fail "the player's child does not join this host: $args" ;;
esac
wait_for 20 clients 2 || fail "the player does not join the battle"

xdotool key --window "$WID_host" Tab
wait_for 10 test ! -d /proc/"$C" || fail "Tab at the round buttons does not end the player's child"
wait_for 20 clients 1 || fail "the removed player is still connected"
kill -0 "$PID_host" 2>/dev/null || fail "the host ended with its player"
echo "ok: a player of the second set joined as a client and left"
