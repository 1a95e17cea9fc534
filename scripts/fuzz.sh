#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds,
# starting from the seeds that its seed program writes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
[ "$seconds" -gt 0 ] || exit 0

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

work=build/fuzz/runs
rm -rf "$work"
mkdir -p "$work"
shopt -s nullglob
for source in fuzz/*Fuzz.cpp; do
  name=$(basename "$source" .cpp)
  corpus="$work/$name/corpus"
  mkdir -p "$corpus" "$work/$name/artifacts"
  seeds="build/fuzz/fuzz/${name%Fuzz}Seeds"
  [ -x "$seeds" ] && "$seeds" "$corpus"
  echo "fuzzing $name for ${seconds}s"
  (cd "$work/$name" && "../../fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -artifact_prefix=artifacts/ -print_final_stats=1 corpus) > "$work/$name/log" 2>&1 || {
    tail -n 60 "$work/$name/log"
    echo "fuzz target $name failed"
    exit 1
  }
  grep -E '^stat::number_of_executed_units' "$work/$name/log" || true
done
