#!/usr/bin/env bash
# A person's game on a 1920x1080 desktop remembers its window: resized to 1x and put in
# full screen, it writes both to the settings file, and the next start opens in full
# screen, coming back out of it at 1x.
. "$(dirname "$0")/lib.sh"
start_desktop 1920x1080
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null XDG_CONFIG_HOME=$WORK/config
FILE=$XDG_CONFIG_HOME/kerblam/settings.ini
holds() { grep -qx "$1" "$FILE" 2>/dev/null; }
sized() { [ "$(window_size "$1")" = "$2" ]; }

start_windowed first
sized "$WID_first" 1280x960 || fail "opened at $(window_size "$WID_first"), not the 2x that fits"
xdotool windowsize "$WID_first" 1000 700
wait_for 20 holds "scale=1" || fail "the 1x window was not remembered: $(cat "$FILE" 2>&1)"
xdotool windowactivate --sync "$WID_first" key F11
wait_for 20 holds "fullscreen=yes" || fail "full screen was not remembered: $(cat "$FILE" 2>&1)"
kill -TERM "$PID_first"
wait_exit "$PID_first" 30
[ "$STATUS" = 0 ] || fail "the first run ended with $STATUS"

start_windowed second
wait_for 20 sized "$WID_second" 1920x1080 || fail "the next start is not in full screen: $(window_size "$WID_second")"
xdotool windowactivate --sync "$WID_second" key F11
wait_for 20 sized "$WID_second" 640x480 || fail "out of full screen it is $(window_size "$WID_second"), not 1x"
wait_for 20 holds "fullscreen=no" || fail "leaving full screen was not remembered"
holds "scale=1" || fail "the scale was lost: $(cat "$FILE")"
kill -TERM "$PID_second"
wait_exit "$PID_second" 30
[ "$STATUS" = 0 ] || fail "the second run ended with $STATUS"
echo ok
