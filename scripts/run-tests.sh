#!/usr/bin/env bash
# The whole suite, as `make test` and CI run it:
#   1. every test of the normal build, through CTest;
#   2. the release build that `make deb` packs (warnings as errors, the game alone);
#   3. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   4. a bounded run of each fuzz target (clang's libFuzzer).
# Set KERBLAM_QUICK=1 to run the first stage only.
set -euo pipefail
BUILD=${1:-build}
JOBS=${2:-2}
cd "$(dirname "$0")/.."

echo "== tests"
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"

if [ "${KERBLAM_QUICK:-0}" = 1 ]; then exit 0; fi

echo "== the package's release build"
make --no-print-directory deb-build DEB_BUILD="$BUILD-release" JOBS="$JOBS"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
SAN="$BUILD-asan"
cmake -S . -B "$SAN" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKERBLAM_SANITIZE=ON -DKERBLAM_BENCH=OFF -DKERBLAM_WERROR=ON >/dev/null
cmake --build "$SAN" -j "$JOBS"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
E2E_LIMIT=400 ctest --test-dir "$SAN" --output-on-failure -j "$JOBS" -E "${KERBLAM_ASAN_EXCLUDE:-soak|e2e_net_}"

if [ -x scripts/run-fuzz.sh ] && command -v clang++ >/dev/null; then
  echo "== fuzzing"
  ./scripts/run-fuzz.sh "$BUILD-fuzz" "${KERBLAM_FUZZ_SECONDS:-30}"
fi
