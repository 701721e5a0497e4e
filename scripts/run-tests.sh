#!/usr/bin/env bash
# Runs the whole suite through CTest: the normal build, then (when enabled)
# the sanitizer build and the bounded fuzz runs.
set -euo pipefail
BUILD=${1:-build}
JOBS=${2:-2}
cd "$(dirname "$0")/.."
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"
