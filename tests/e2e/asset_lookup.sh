#!/usr/bin/env bash
# The pictures, sounds and music are found beside the program from any directory; a
# program with no files near it names every folder it looked in, and a bad file is named
# as found, not passed over. A window on SDL's dummy display and audio written to /dev/null
# stand in for a desktop.
. "$(dirname "$0")/lib.sh"
BIN=$(cd "$(dirname "$GAME")" && pwd)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

(cd "$WORK" && "$BIN/kerblam" --frames 3 >"$WORK/elsewhere.log" 2>&1) || fail "run from elsewhere failed"
grep -q "cannot load" "$WORK/elsewhere.log" && fail "a file was not found from elsewhere"

(cd "$BIN" && ./kerblam --frames 3 >"$WORK/beside.log" 2>&1) || fail "run beside the program failed"
grep -q "cannot load" "$WORK/beside.log" && fail "something was not found beside the program"

# A lone copy of the program, started from an empty folder.
mkdir -p "$WORK/lone/bin" "$WORK/run"
cp "$BIN/kerblam" "$WORK/lone/bin/"
DATA=${KERBLAM_DATA_DIR:?the installed data folder}
if [ -e "$DATA/test.bmp" ] || [ -e "$DATA/bomb.wav" ]; then
  echo "note: $DATA holds an installed copy, so the lone program finds it; its messages are not checked"
else
  (cd "$WORK/run" && "$WORK/lone/bin/kerblam" --frames 3 >"$WORK/lone.log" 2>&1) || fail "lone run failed"
  where="$WORK/lone/bin, $WORK/lone/share/kerblam or $DATA"
  for f in test.bmp item.bmp zindrel.bmp face.bmp body.bmp logo.bmp floor00.bmp floor12.bmp; do
    grep -qxF "kerblam: cannot load $f from $where (not found); it is drawn black" "$WORK/lone.log" ||
      fail "no line naming where $f was looked for"
  done
  grep -qxF "kerblam: cannot load bomb.wav from the current directory, $where (not found); the explosion is silent" \
    "$WORK/lone.log" || fail "no line naming where the sound was looked for"
  for f in lay.wav crown.wav menu_move.wav; do
    grep -qxF "kerblam: cannot load $f from $where (not found); it is silent" "$WORK/lone.log" ||
      fail "no line naming where $f was looked for"
  done
  grep -qxF "kerblam: cannot load battle.ogg from $where (not found); that music is not played" "$WORK/lone.log" ||
    fail "no line naming where the music was looked for"
  # 12 pictures, bomb.wav, 16 other sounds and 3 pieces of music.
  [ "$(grep -c 'cannot load' "$WORK/lone.log")" = 32 ] || fail "not one line for each of the 32 files"
fi

# A bad picture and a bad sound where they are looked for first: named, not passed over
# for a good copy further on.
mkdir -p "$WORK/lone/share/kerblam"
cp "$BIN"/*.bmp "$BIN"/*.wav "$BIN"/*.ogg "$WORK/lone/share/kerblam/"
echo "not a picture" >"$WORK/lone/bin/logo.bmp"
echo "not a sound" >"$WORK/run/bomb.wav"
(cd "$WORK/run" && "$WORK/lone/bin/kerblam" --frames 3 >"$WORK/bad.log" 2>&1) || fail "run with bad files failed"
grep -q "^kerblam: cannot load $WORK/lone/bin/logo.bmp (.*); it is drawn black$" "$WORK/bad.log" ||
  fail "the bad picture was not named"
grep -q "^kerblam: cannot load bomb.wav (.*); the explosion is silent$" "$WORK/bad.log" || fail "the bad sound was not named"
[ "$(grep -c 'cannot load' "$WORK/bad.log")" = 2 ] || fail "files in ../share/kerblam were not found"
echo ok
