#!/usr/bin/env bash
# The game configures with the tests off while GoogleTest cannot be found, and a build
# with the tests on then says what is missing and how to do without it.
# usage: configure_without_tests.sh SOURCE_DIR CMAKE
set -u
SRC=${1:?usage: $0 SOURCE_DIR CMAKE}
CMAKE=${2:-cmake}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kerblam-configure.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# CMAKE_DISABLE_FIND_PACKAGE_GTest makes every search for GoogleTest fail, as on a
# machine without it.
NO_GTEST=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DKERBLAM_BENCH=OFF)

if ! "$CMAKE" -S "$SRC" -B "$WORK/off" -DKERBLAM_TESTS=OFF "${NO_GTEST[@]}" >"$WORK/off.log" 2>&1; then
  cat "$WORK/off.log"
  echo "FAIL: the game does not configure with the tests off and no GoogleTest"
  exit 1
fi
grep -q 'kerblam' "$WORK/off/Makefile" "$WORK/off/build.ninja" 2>/dev/null || {
  echo "FAIL: the configured build has no kerblam target"
  exit 1
}
if [ -e "$WORK/off/tests" ]; then
  echo "FAIL: the tests were configured although they are off"
  exit 1
fi

if "$CMAKE" -S "$SRC" -B "$WORK/on" -DKERBLAM_TESTS=ON "${NO_GTEST[@]}" >"$WORK/on.log" 2>&1; then
  echo "FAIL: the tests configured without GoogleTest"
  exit 1
fi
grep -q 'KERBLAM_TESTS=OFF' "$WORK/on.log" || {
  cat "$WORK/on.log"
  echo "FAIL: the failure does not say how to build the game alone"
  exit 1
}
echo "ok"
