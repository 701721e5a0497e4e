#!/usr/bin/env bash
# The whole suite, as `make test` and CI run it:
#   1. every test of the normal build, through CTest;
#   2. the release build that `make deb` packs (warnings as errors, the game alone);
#   3. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   4. a bounded run of each fuzz target (clang's libFuzzer).
# Set KERBLAM_QUICK=1 to run the first stage only.
#
# Most of the first and third stages' time is spent waiting (on the frame pacing, on
# delayed and lossy links, on silence limits), so the builds of the later stages compile
# beside them at a lower priority: the tests' own processes come first, and the run pays
# for those builds once rather than after each stage.
set -euo pipefail
BUILD=${1:-build}
JOBS=${2:-2}
cd "$(dirname "$0")/.."
SAN="$BUILD-asan"
FUZZ="$BUILD-fuzz"
LOGS="$BUILD/stage-logs"
FUZZING=0
if [ -x scripts/run-fuzz.sh ] && command -v clang++ >/dev/null; then FUZZING=1; fi

build_release_and_sanitized() {
  make --no-print-directory deb-build DEB_BUILD="$BUILD-release" JOBS="$JOBS" &&
    cmake -S . -B "$SAN" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKERBLAM_SANITIZE=ON -DKERBLAM_BENCH=OFF \
      -DKERBLAM_WERROR=ON >/dev/null &&
    cmake --build "$SAN" -j "$JOBS"
}

# Waits for a build started in the background; on a failure shows its log and stops.
await() {
  local pid=$1 what=$2 log=$3
  if ! wait "$pid"; then
    tail -n 60 "$log" >&2
    echo "run-tests: the $what failed (log: $log)" >&2
    exit 1
  fi
}

# Each background build in a process group of its own, so that a run that stops early
# stops the compilers under it too.
set -m
stop_builds() {
  local pid
  for pid in ${BUILDS:-} ${FUZZ_BUILD:-}; do kill -- "-$pid" 2>/dev/null || true; done
}
trap stop_builds EXIT

if [ "${KERBLAM_QUICK:-0}" != 1 ]; then
  mkdir -p "$LOGS"
  (
    renice -n 15 "$BASHPID" >/dev/null
    build_release_and_sanitized
  ) >"$LOGS/release-and-sanitized.log" 2>&1 &
  BUILDS=$!
fi

echo "== tests"
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"

if [ "${KERBLAM_QUICK:-0}" = 1 ]; then exit 0; fi

echo "== the package's release build, and the sanitized build"
await "$BUILDS" "release or sanitized build" "$LOGS/release-and-sanitized.log"
if [ $FUZZING = 1 ]; then
  nice -n 15 ./scripts/run-fuzz.sh "$FUZZ" 0 >"$LOGS/fuzz-build.log" 2>&1 &
  FUZZ_BUILD=$!
fi

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Left out here (they run in the normal build): the long network runs.
E2E_LIMIT=400 ctest --test-dir "$SAN" --output-on-failure -j "$JOBS" -E "${KERBLAM_ASAN_EXCLUDE:-soak|e2e_net_}"
unset ASAN_OPTIONS UBSAN_OPTIONS

if [ $FUZZING = 1 ]; then
  echo "== fuzzing"
  await "$FUZZ_BUILD" "fuzz targets' build" "$LOGS/fuzz-build.log"
  ./scripts/run-fuzz.sh "$FUZZ" "${KERBLAM_FUZZ_SECONDS:-30}"
fi
