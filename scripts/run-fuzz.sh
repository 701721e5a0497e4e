#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in BUILDDIR and runs each for SECONDS,
# starting from its seed corpus in fuzz/corpus/<target>/. Fails on the first crash
# (the crashing input is left in BUILDDIR/fuzz-artifacts/). SECONDS 0 builds them only.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILDDIR SECONDS" >&2
  exit 2
fi
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$1
SECONDS_EACH=$2
mkdir -p "$BUILD"
BUILD=$(cd "$BUILD" && pwd)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-fuzz: clang++ is not installed; no fuzzing done" >&2
  exit 0
fi

# Everything the targets link is built with the fuzzer's coverage and the sanitizers, so
# that the run steers by, and checks, the game's own code too; drawing, which every
# frame runs and which tells nothing of the network paths, is left out of the coverage.
SANITIZE="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
SANITIZE="$SANITIZE -fsanitize-coverage-ignorelist=$ROOT/fuzz/coverage-ignore.txt"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DKERBLAM_FUZZ=ON -DKERBLAM_BENCH=OFF -DKERBLAM_WERROR=ON \
  -DCMAKE_C_FLAGS="$SANITIZE" -DCMAKE_CXX_FLAGS="$SANITIZE" >/dev/null
cmake --build "$BUILD" --target fuzz_targets -j "${JOBS:-2}"
# SECONDS 0: the targets are built, not run.
[ "$SECONDS_EACH" = 0 ] && exit 0

mkdir -p "$BUILD/fuzz-artifacts"
status=0
for target in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  # New inputs go to the build's own corpus; the committed seeds are only read.
  work="$BUILD/fuzz-corpus/$name"
  mkdir -p "$work"
  seeds=()
  [ -d "$ROOT/fuzz/corpus/$name" ] && seeds=("$ROOT/fuzz/corpus/$name")
  echo "run-fuzz: $name for ${SECONDS_EACH}s"
  if ! "$target" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
      -artifact_prefix="$BUILD/fuzz-artifacts/$name-" "$work" "${seeds[@]}" 2>"$BUILD/fuzz-$name.log"; then
    tail -n 40 "$BUILD/fuzz-$name.log" >&2
    echo "run-fuzz: $name FAILED (log: $BUILD/fuzz-$name.log)" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$BUILD/fuzz-$name.log" | tail -n 2 || true
  fi
done
exit $status
