#!/usr/bin/env bash
# Prints the size of the Windows program kits carry, stripped as it is installed, against the
# size it is meant to stay within. A report for the log, not a check: it fails only when the
# program has not been built.
#   scripts/program-size.sh [PELLORIN_EXE]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/windows-i686/src/app/Pellorin.exe}
target_bytes=$((10 * 1000 * 1000))
stripped=$(mktemp)
trap 'rm -f "$stripped"' EXIT
i686-w64-mingw32-strip -o "$stripped" "$program"
bytes=$(stat -c %s "$stripped")
verdict=within
[ "$bytes" -le "$target_bytes" ] || verdict=over
printf '%s stripped: %s bytes (%s MB), %s the %s MB target\n' "$program" "$bytes" \
  "$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')" "$verdict" "$((target_bytes / 1000000))"
