#!/usr/bin/env bash
# Prints how long the Windows program kits carry takes under Wine from its start to its main
# window on the screen: the median of five starts from a kit's folder, in a 32-bit prefix of the
# build's own with its server already running, on a display of its own, after one start that
# is not counted. A report for the log, not a check: it fails only when the window never shows.
#   scripts/program-start.sh [BUILD_DIR] [PELLORIN_EXE]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/windows-i686}")
program=$(realpath "${2:-$build/src/app/Pellorin.exe}")
work=$build/program-start
PELLORIN_WINE_ROOT=$(sed -n 's/^PELLORIN_WINE_ROOT:PATH=//p' "$build/CMakeCache.txt")
export PELLORIN_WINE_ROOT PELLORIN_WINEARCH=win32 PELLORIN_WINEPREFIX=$work/prefix
. scripts/wine/env.sh

rm -rf "$work/kit"
mkdir -p "$work/kit"
cp "$program" "$work/kit/Pellorin.exe"
cleanup() {
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")

# Seconds from the start to the main window, then the program is ended with its prefix's server.
one_start() {
  local started program_pid
  ensure_server
  started=$(date +%s%N)
  (cd "$work/kit" && exec setsid "$wine" "Z:${work//\//\\}\\kit\\Pellorin.exe" </dev/null >/dev/null 2>&1 9>&-) &
  program_pid=$!
  for _ in $(seq 6000); do
    if xdotool search --onlyvisible --name '^Quiveran PatchKit$' >/dev/null 2>&1; then
      awk -v ns=$(($(date +%s%N) - started)) 'BEGIN { printf "%.2f\n", ns / 1e9 }'
      "$wineserver" -k </dev/null >/dev/null 2>&1 || true
      wait "$program_pid" || true
      return 0
    fi
    sleep 0.01
  done
  echo "the main window of $program never showed" >&2
  return 1
}

one_start >/dev/null
times=()
for _ in 1 2 3 4 5; do times+=("$(one_start)"); done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
printf '%s under Wine (32-bit prefix): %s s to the main window (median of %s)\n' "$program" "$median" "${times[*]}"
