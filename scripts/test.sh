#!/usr/bin/env bash
# The whole Linux test suite: installs what its builds lack (scripts/install-deps.sh --linux), then
# builds and runs the tests in the default and the sanitizer builds, then runs every fuzz target for
# a bounded time.
# FUZZ_SECONDS (default 30) sets the time per fuzz target; 0 skips fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --linux
jobs=$(nproc)

for preset in default asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
