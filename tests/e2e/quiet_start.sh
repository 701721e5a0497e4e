#!/usr/bin/env bash
# A quiet start and a clear one: with no sound device the game starts silent with at
# most one line of its own on stderr (the sound library's complaints kept quiet); with
# no display at all it says so in one line and ends with status 1, unless a video
# driver was asked for.
. "$(dirname "$0")/lib.sh"
BIN=$(cd "$(dirname "$GAME")" && pwd)
: >"$WORK/empty-alsa.conf"

# run NAME ENV...: the game for a few frames from its own directory (bomb.wav there),
# bounded in time; STATUS and $WORK/NAME.err as it ended.
run() {
  local name=$1
  shift
  (cd "$BIN" && env "$@" timeout 30 ./kerblam --frames 10 >"$WORK/$name.out" 2>"$WORK/$name.err")
  STATUS=$?
}

# No display: no DISPLAY, no WAYLAND_DISPLAY, no SDL_VIDEODRIVER; and a display that is
# named but not there.
for case in "none -u DISPLAY -u WAYLAND_DISPLAY" "gone -u WAYLAND_DISPLAY DISPLAY=:$((1000 + RANDOM % 9000))"; do
  set -- $case
  name=$1
  shift
  run "display-$name" -u SDL_VIDEODRIVER "$@"
  [ "$STATUS" = 1 ] || fail "$name display: status $STATUS, not 1"
  [ "$(lines "$WORK/display-$name.err")" = 1 ] || fail "$name display: not one line: $(cat "$WORK/display-$name.err")"
  grep -q -- "--headless" "$WORK/display-$name.err" || fail "$name display: no word of --headless"
done
grep -q "no display" "$WORK/display-none.err" || fail "does not say there is no display"
# A driver asked for is taken as it is, display or not.
run asked -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
[ "$STATUS" = 0 ] || fail "SDL_VIDEODRIVER=dummy: status $STATUS: $(cat "$WORK/asked.err")"

# On a desktop: the sound as this machine has it, and a machine with no sound output at
# all (no sound server, an ALSA with no device).
start_desktop 1024x768
run sound -u SDL_AUDIODRIVER
[ "$STATUS" = 0 ] || fail "status $STATUS with this machine's sound"
[ "$(lines "$WORK/sound.err")" -le 1 ] || fail "more than one line with this machine's sound: $(cat "$WORK/sound.err")"
run nosound -u SDL_AUDIODRIVER ALSA_CONFIG_PATH="$WORK/empty-alsa.conf" PULSE_SERVER="unix:$WORK/no-server" \
  PIPEWIRE_REMOTE="$WORK/no-server"
[ "$STATUS" = 0 ] || fail "status $STATUS without sound"
[ "$(lines "$WORK/nosound.err")" = 1 ] || fail "not one line without sound: $(cat "$WORK/nosound.err")"
grep -q "runs silent" "$WORK/nosound.err" || fail "does not say it runs silent"
echo ok
