#!/usr/bin/env bash
# Installing as a player or a packager would: `cmake --install` into a DESTDIR puts every
# file in place and nothing else; the installed program, started from another folder,
# finds its pictures and sound and draws the title; the desktop entry, the metainfo and
# the manual page pass their validators; and the Debian package made by CPack from the
# same rules names the runtime libraries and the font, and nothing the build alone needs,
# and its program, unpacked anywhere, runs the same way.
. "$(dirname "$0")/lib.sh"
BIN=$(cd "$(dirname "$GAME")" && pwd)
BUILD=${KERBLAM_BUILD_DIR:?the build tree}
for tool in desktop-file-validate appstreamcli dpkg-deb cpack man lintian; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
PREFIX=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD/CMakeCache.txt")
[ -n "$PREFIX" ] || fail "no install prefix in $BUILD/CMakeCache.txt"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

DEST=$WORK/dest
DESTDIR=$DEST cmake --install "$BUILD" >"$WORK/install.log" 2>&1 || fail "cmake --install failed"
ROOT=$DEST$PREFIX

expected_files() {
  echo games/kerblam
  echo share/doc/kerblam/copyright
  echo share/doc/kerblam/changelog.gz
  for f in test item zindrel face body logo floor00 floor01 floor02 floor10 floor11 floor12; do
    echo "share/kerblam/$f.bmp"
  done
  echo share/kerblam/bomb.wav
  for f in lay item_bomb item_fire knockout count3 count2 count1 start win draw crown menu_move menu_choose \
    menu_back join leave; do
    echo "share/kerblam/$f.wav"
  done
  for f in title battle battle_fast; do echo "share/kerblam/$f.ogg"; done
  echo share/applications/org.kerblam.Kerblam.desktop
  echo share/metainfo/org.kerblam.Kerblam.metainfo.xml
  echo share/man/man6/kerblam.6.gz
  echo share/locale/en/LC_MESSAGES/kerblam.mo
  for n in 32 48 64 128 256; do echo "share/icons/hicolor/${n}x$n/apps/kerblam.png"; done
}
expected_files | sort >"$WORK/expected"
(cd "$ROOT" && find . -type f | sed 's|^\./||' | sort) >"$WORK/installed"
[ -z "$(find "$DEST" -type f ! -path "$ROOT/*")" ] || fail "files installed outside $PREFIX"
diff -u "$WORK/expected" "$WORK/installed" >"$WORK/tree.diff" || fail "installed files differ: $(cat "$WORK/tree.diff")"
while read -r f; do [ -s "$ROOT/$f" ] || fail "$f is empty"; done <"$WORK/expected"
[ -x "$ROOT/games/kerblam" ] || fail "the program is not executable"
cmp -s "$BIN/logo.bmp" "$ROOT/share/kerblam/logo.bmp" || fail "the installed logo is not the built one"

# Each icon is a PNG of its folder's size with something drawn in it, and transparent
# (not the colour key) around the picture.
for n in 32 48 64 128 256; do
  read -r w h lit < <("$BIN/png_lit" "$ROOT/share/icons/hicolor/${n}x$n/apps/kerblam.png" 0 0 "$n" "$n") ||
    fail "the $n px icon is no PNG"
  [ "$w $h" = "$n $n" ] || fail "the $n px icon is $w x $h"
  [ "$lit" -gt $((n * n / 20)) ] || fail "the $n px icon is nearly empty ($lit lit pixels)"
  read -r _ _ lit < <("$BIN/png_lit" "$ROOT/share/icons/hicolor/${n}x$n/apps/kerblam.png" 0 0 $((n / 8)) $((n / 8)))
  [ "$lit" = 0 ] || fail "the $n px icon's corner is not transparent"
done

# The desktop entry, the metainfo and the manual page, as installed.
DESKTOP=$ROOT/share/applications/org.kerblam.Kerblam.desktop
desktop-file-validate "$DESKTOP" >"$WORK/desktop.log" 2>&1 || fail "desktop-file-validate: $(cat "$WORK/desktop.log")"
grep -qx 'Categories=Game;ActionGame;' "$DESKTOP" || fail "the desktop entry is not in Game;ActionGame;"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$DESKTOP")
[ -x "$ROOT/games/$exec_name" ] || fail "the desktop entry starts $exec_name, which is not installed"
icon_name=$(sed -n 's/^Icon=//p' "$DESKTOP")
[ -f "$ROOT/share/icons/hicolor/48x48/apps/$icon_name.png" ] || fail "the desktop entry's icon $icon_name is not installed"
METAINFO=$ROOT/share/metainfo/org.kerblam.Kerblam.metainfo.xml
appstreamcli validate --no-net "$METAINFO" >"$WORK/appstream.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$WORK/appstream.log")"
grep -q '<launchable type="desktop-id">org.kerblam.Kerblam.desktop</launchable>' "$METAINFO" ||
  fail "the metainfo does not launch the installed desktop entry"
grep -q '<content_rating type="oars-' "$METAINFO" || fail "the metainfo has no content rating"
MANWIDTH=80 man --warnings -l "$ROOT/share/man/man6/kerblam.6.gz" >"$WORK/man.txt" 2>"$WORK/man.log" ||
  fail "man cannot show the page"
[ ! -s "$WORK/man.log" ] || fail "the manual page has faults: $(cat "$WORK/man.log")"
grep -q "KEYS" "$WORK/man.txt" || fail "the manual page shows no keys"

# runs_from_elsewhere NAME PROGRAM: the program, started from an empty folder, finds every
# file (a window on SDL's dummy display, so the sound is loaded too), says its version,
# and draws the title headless: the logo from its picture, the menu in the font.
runs_from_elsewhere() {
  local name=$1 program=$2 lit
  mkdir -p "$WORK/run-$name"
  (cd "$WORK/run-$name" && "$program" --no-pacing --frames 3 >"$WORK/$name-window.log" 2>&1) ||
    fail "$name: the program failed"
  grep -q "cannot load" "$WORK/$name-window.log" && fail "$name: $(grep "cannot load" "$WORK/$name-window.log")"
  "$program" --version | grep -qx "kerblam [0-9][0-9.]*" || fail "$name: --version says '$("$program" --version)'"
  "$program" --headless --frames 1 --lang en 2>&1 | grep -q "English texts" && fail "$name: no English catalogue found"
  (cd "$WORK/run-$name" && "$program" --headless --no-pacing --frames 50 --screenshot "50:$WORK/$name.png" \
    >"$WORK/$name-headless.log" 2>&1) || fail "$name: the headless run failed"
  read -r _ _ lit < <("$BIN/png_lit" "$WORK/$name.png" 128 40 512 168) || fail "$name: no screenshot"
  [ "$lit" -gt 8000 ] || fail "$name: the title's logo is not drawn ($lit lit pixels)"
  read -r _ _ lit < <("$BIN/png_lit" "$WORK/$name.png" 160 196 480 340) || fail "$name: no screenshot"
  [ "$lit" -gt 100 ] || fail "$name: the title's menu is not drawn ($lit lit pixels)"
}
runs_from_elsewhere installed "$ROOT/games/kerblam"
# The licence installed as Debian's copyright file, from LICENSE.
grep -q "^License: Expat" "$ROOT/share/doc/kerblam/copyright" || fail "the copyright file names no licence"
grep -q "Permission is hereby granted" "$ROOT/share/doc/kerblam/copyright" || fail "the copyright file lacks the licence"
grep -q "<project_license>MIT</project_license>" "$METAINFO" || fail "the metainfo names no project licence"

# The Debian package, made from the build tree by the same CPack rules `make deb` uses.
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/deb" >"$WORK/cpack.log" 2>&1 || fail "cpack failed"
DEB=$(ls "$WORK"/deb/kerblam_*.deb 2>/dev/null | head -n 1)
[ -n "$DEB" ] || fail "no package in $WORK/deb"
dpkg-deb --info "$DEB" >"$WORK/info.txt" || fail "dpkg-deb cannot read the package"
grep -qx " Package: kerblam" "$WORK/info.txt" || fail "the package is not named kerblam"
grep -qx " Section: games" "$WORK/info.txt" || fail "the package is not in games"
depends=$(sed -n 's/^ Depends: //p' "$WORK/info.txt")
for need in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libfreetype6 libfontconfig1 libpng16-16 fonts-ipafont-gothic; do
  echo "$depends" | tr ',' '\n' | grep -q "^ *$need\b" || fail "the package does not depend on $need: $depends"
done
for p in $(echo "$depends" | tr ',|' '\n\n' | awk '{ print $1 }'); do
  case $p in
    *-dev | *-dbg | cmake | gcc* | g++* | clang* | pkg-config | libgtest* | libgmock* | libbenchmark* | xvfb | xauth)
      fail "the package depends on $p, which only the build needs" ;;
  esac
done
dpkg-deb --contents "$DEB" | awk '{ print $6 }' | grep -v '/$' | sed 's|^\./usr/||' | sort >"$WORK/packed"
diff -u "$WORK/expected" "$WORK/packed" >"$WORK/packed.diff" || fail "the package's files differ: $(cat "$WORK/packed.diff")"
# Debian's own checker: any error or warning fails (lintian refuses to check as root
# without this note, and says so on stderr).
lintian --fail-on error,warning --allow-root "$DEB" >"$WORK/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$WORK/lintian.log")"
dpkg-deb -x "$DEB" "$WORK/unpacked" || fail "dpkg-deb cannot unpack the package"
runs_from_elsewhere unpacked "$WORK/unpacked/usr/games/kerblam"
echo ok
