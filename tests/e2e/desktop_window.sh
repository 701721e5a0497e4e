#!/usr/bin/env bash
# The game in a real window on a 1920x1080 desktop (a virtual display with a window
# manager): it opens at 2x, shows exactly the headless picture at whole scales, centred
# on black, follows resizes and full screen (F11, Alt+Enter), takes a click at the name
# button's scaled place, keeps a key tap shorter than a frame, and takes the round
# buttons from the mouse at their scaled place and from the keys.
. "$(dirname "$0")/lib.sh"
start_desktop 1920x1080
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

# The pictures as headless runs draw them: a lone host's round menu (the title moves, this
# stands still). The score table below the buttons holds the host's name, drawn at
# random: the pictures are compared above it.
"$GAME" --headless --no-pacing --host --port "$PORT" --frames 40 --screenshot 40:"$WORK/menu.png" \
  >"$WORK/ref-menu.log" 2>&1 || fail "headless round menu"
convert "$WORK/menu.png" -crop 640x264+0+0 +repage "png24:$WORK/menu1x.png"
convert "$WORK/menu.png" -sample 200% "png24:$WORK/menu2x-whole.png"
convert "$WORK/menu2x-whole.png" -crop 1280x528+0+0 +repage "png24:$WORK/menu2x.png"

# shows WID SIZE PICTURE X Y [H]: the window is SIZE and shows PICTURE (already scaled)
# at X,Y with black all around, within a few seconds (a resize takes a frame or two). H:
# the height of the whole picture when PICTURE is only its top part.
shows() {
  local wid=$1 size=$2 picture=$3 x=$4 y=$5 n=0 w h full
  w=$(identify -format %w "$picture")
  h=$(identify -format %h "$picture")
  full=${6:-$h}
  while [ $n -lt 50 ]; do
    n=$((n + 1))
    sleep 0.1
    [ "$(window_size "$wid")" = "$size" ] || continue
    grab "$wid" "$WORK/shown.png" || continue
    convert "$WORK/shown.png" -crop "${w}x${h}+$x+$y" +repage "png24:$WORK/inside.png"
    same_picture "$WORK/inside.png" "$picture" || continue
    local border
    border=$(convert "$WORK/shown.png" -fill black -draw "rectangle $x,$y $((x + w - 1)),$((y + full - 1))" -format '%[max]' info:)
    [ "$border" = 0 ] && return 0
  done
  return 1
}

start_windowed game --host --screenshot 1:"$WORK/first.png"
wait_for 10 test -f "$WORK/first.png" || fail "no first frame"
[ "$(window_size "$WID_game")" = 1280x960 ] || fail "opened at $(window_size "$WID_game"), not 1280x960"
shows "$WID_game" 1280x960 "$WORK/menu2x.png" 0 0 960 || fail "the 2x window is not the headless picture doubled"
convert "$WORK/shown.png" -sample 50% -crop 640x264+0+0 +repage "png24:$WORK/halved.png"
same_picture "$WORK/halved.png" "$WORK/menu1x.png" || fail "the window halved is not the headless picture"

xdotool windowsize "$WID_game" 1000 700
shows "$WID_game" 1000x700 "$WORK/menu1x.png" 180 110 480 || fail "at 1000x700 the picture is not at 1x centred on black"

xdotool windowactivate --sync "$WID_game" key F11
shows "$WID_game" 1920x1080 "$WORK/menu2x.png" 320 60 960 || fail "full screen is not 2x with borders"
xdotool key F11
shows "$WID_game" 1000x700 "$WORK/menu1x.png" 180 110 480 || fail "F11 again does not give the window back its size"
xdotool key alt+Return
shows "$WID_game" 1920x1080 "$WORK/menu2x.png" 320 60 960 || fail "Alt+Enter does not go full screen"
xdotool key alt+Return
shows "$WID_game" 1000x700 "$WORK/menu1x.png" 180 110 480 || fail "Alt+Enter again does not leave full screen"
xdotool windowsize "$WID_game" 1280 960
shows "$WID_game" 1280x960 "$WORK/menu2x.png" 0 0 960 || fail "resized back to 2x"
kill "$PID_game"
wait_exit "$PID_game" 20

start_windowed title --screenshot 1:"$WORK/title-first.png"
wait_for 10 test -f "$WORK/title-first.png" || fail "no first frame of the title"
# The name box's button on the setting screen takes a click at its place at 2x: the
# box (x 112, y 62, 137 x 23) opens, white.
pixel() { convert "$WORK/shown.png" -format "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]" -crop "1x1+$1+$2" info:; }
xdotool windowactivate --sync "$WID_title"
for key in Up Up z; do
  xdotool key "$key"
  sleep 0.2
done
for n in $(seq 50); do
  sleep 0.1
  grab "$WID_title" "$WORK/shown.png"
  [ "$(pixel 182 150)" = 212,208,200 ] && break  # the button's face
done
[ "$(pixel 492 166)" = 0,0,0 ] || fail "the name box is open before the click"
xdotool mousemove --window "$WID_title" $((2 * (72 + 16))) $((2 * (62 + 11))) click 1
for n in $(seq 50); do
  sleep 0.1
  grab "$WID_title" "$WORK/shown.png"
  [ "$(pixel 492 166)" = 255,255,255 ] && break
done
[ "$(pixel 492 166)" = 255,255,255 ] || fail "a click on the scaled name button did not open the name box"
[ -n "${KERBLAM_SHOTS:-}" ] && cp "$WORK/shown.png" "$KERBLAM_SHOTS/setting-2x-name-box.png"
kill "$PID_title"
wait_exit "$PID_title" 20

# The round buttons from the keys: a tap of Right (pressed and released at once, well
# within a frame) highlights the only enabled one (leave), Z takes it.
start_windowed keys --host
shows "$WID_keys" 1280x960 "$WORK/menu2x.png" 0 0 960 || fail "the host's round menu is not shown"
xdotool windowactivate --sync "$WID_keys" key Right
for n in $(seq 50); do
  sleep 0.1
  grab "$WID_keys" "$WORK/highlighted.png"
  convert "$WORK/highlighted.png" -crop 96x96+816+432 +repage "png24:$WORK/leave.png"
  convert "$WORK/menu2x.png" -crop 96x96+816+432 +repage "png24:$WORK/leave-normal.png"
  same_picture "$WORK/leave.png" "$WORK/leave-normal.png" || break
done
same_picture "$WORK/leave.png" "$WORK/leave-normal.png" && fail "Right did not highlight the leave button"
[ -n "${KERBLAM_SHOTS:-}" ] && cp "$WORK/highlighted.png" "$KERBLAM_SHOTS/round-buttons-keyboard.png"
xdotool key z
# A lone host that leaves ends with the status of a battle that never had a round.
wait_exit "$PID_keys" 20
[ "$STATUS" = 5 ] || fail "Z on the highlighted leave button: status $STATUS, not 5"

# The round buttons from the mouse, full screen: a click where the leave button would be
# in the unscaled picture takes nothing; one at its place on the screen leaves.
start_windowed mouse --host
xdotool windowactivate --sync "$WID_mouse" key F11
shows "$WID_mouse" 1920x1080 "$WORK/menu2x.png" 320 60 960 || fail "the full-screen round menu is not shown"
xdotool mousemove --window "$WID_mouse" 432 240 click 1
sleep 1
kill -0 "$PID_mouse" 2>/dev/null || fail "a click outside every scaled button was taken"
xdotool mousemove --window "$WID_mouse" $((320 + 2 * 432)) $((60 + 2 * 240)) click 1
wait_exit "$PID_mouse" 20
[ "$STATUS" = 5 ] || fail "a click on the scaled leave button: status $STATUS, not 5"
echo ok
