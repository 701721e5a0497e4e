#!/usr/bin/env bash
# The bitmaps are found beside the program from any directory; bomb.wav only in the
# current one. A window on SDL's dummy display and audio written to /dev/null stand in
# for a desktop.
. "$(dirname "$0")/lib.sh"
BIN=$(cd "$(dirname "$GAME")" && pwd)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

(cd "$WORK" && "$BIN/kerblam" --frames 3 >"$WORK/elsewhere.log" 2>&1) || fail "run from elsewhere failed"
grep -q "cannot load .*\.bmp" "$WORK/elsewhere.log" && fail "a bitmap was not found from elsewhere"
grep -q "cannot load bomb.wav from the current directory" "$WORK/elsewhere.log" || fail "no word about the missing sound"

(cd "$BIN" && ./kerblam --frames 3 >"$WORK/beside.log" 2>&1) || fail "run beside the program failed"
grep -q "cannot load" "$WORK/beside.log" && fail "something was not found beside the program"
echo ok
