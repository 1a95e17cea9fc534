#!/usr/bin/env bash
# How much slower rpq.exe under Wine copies a kit's new files than the Linux build does: the
# same kit of N new small files is applied by each side in turn (alternating, ROUNDS times), and
# the ratio of their best times is printed for each N. scripts/test-windows.sh runs it after the
# windows-i686 suites; by hand:
#   scripts/bench-wine-copy.sh [N ...]     (default: 5000 20000)
# Environment: LINUX_RPQ, WINDOWS_RPQ (the default and windows-i686 builds' rpq), ROUNDS (2),
# WORK (a scratch folder), PELLORIN_WINEARCH (win32, the 32-bit prefix). Its figures are
# truest a few minutes after the last removal of many files from the same file system (an
# earlier run's among them): see apply. In a virtual machine the ratio grows with the CPUs the
# run may use, as each round trip to Wine's server wakes a thread on another CPU: compare figures
# taken on as many.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
linux=${LINUX_RPQ:-$here/build/default/tools/rpq/rpq}
windows=${WINDOWS_RPQ:-$here/build/windows-i686/tools/rpq/rpq.exe}
rounds=${ROUNDS:-2}
work=${WORK:-$here/build/bench-wine-copy}
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(5000 20000)
export PELLORIN_WINEARCH=${PELLORIN_WINEARCH:-win32}
export PELLORIN_WINEPREFIX=${PELLORIN_WINEPREFIX:-$here/build/windows-i686/wineprefix}
export PELLORIN_WINE_ROOT=${PELLORIN_WINE_ROOT:-$(sed -n 's/^PELLORIN_WINE_ROOT:PATH=//p' "$here/build/windows-i686/CMakeCache.txt")}
wine_run=$here/scripts/wine/run.sh
for program in "$linux" "$windows"; do
  [ -x "$program" ] || { echo "no program at $program: build the default and windows-i686 presets" >&2; exit 1; }
done

win() { local path; path=$(realpath -m "$1"); printf 'Z:%s' "${path//\//\\}"; }
now() { date +%s.%N; }

# A kit whose one plain folder has a counterpart in the installation, with N files it lacks;
# in a folder of its own, as nothing made here is removed before the end.
make_kit() {
  local count=$1
  count_work=$work/$count
  mkdir -p "$count_work/kit/sollowen" "$count_work/game/sollowen"
  printf 'low\n' >"$count_work/game/sollowen/config.ini"
  (cd "$count_work/kit/sollowen" && for ((i = 0; i < count; ++i)); do printf 'file %d\n' "$i" >"new-$i.txt"; done)
}

# Seconds one side takes to apply the kit to a fresh copy of the installation. Each run has
# a copy of its own, and none is removed until the end: a file system that has just freed
# thousands of files passes over them as it makes each new one (ext4 does, for a minute or
# more), and under Wine one server thread makes every file of the run.
apply() {
  local side=$1 round=$2 start end applied=$count_work/applied-$1-$2
  cp -r "$count_work/game" "$applied"
  start=$(now)
  if [ "$side" = linux ]; then
    "$linux" apply-kit "$count_work/kit" "$applied" >/dev/null 2>"$count_work/errors" ||
      { echo "rpq failed:" >&2; head -n 5 "$count_work/errors" >&2; exit 1; }
  else
    "$wine_run" "$windows" apply-kit "$(win "$count_work/kit")" "$(win "$applied")" >/dev/null 2>"$count_work/errors" ||
      { echo "rpq.exe failed:" >&2; head -n 5 "$count_work/errors" >&2; exit 1; }
  fi
  end=$(now)
  local copied
  copied=$(find "$applied/sollowen" -name 'new-*.txt' | wc -l)
  [ "$copied" -eq "$count" ] || { echo "$side copied $copied of $count files" >&2; exit 1; }
  echo "$end - $start" | bc
}

min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc)" = 1 ]; then echo "$2"; else echo "$1"; fi; }

"$wine_run" "$windows" --help >/dev/null 2>&1 || true  # the prefix and its server, made before any timing
rm -rf "$work"
for count in "${counts[@]}"; do
  make_kit "$count"
  best_linux= best_windows=
  for ((round = 0; round < rounds; ++round)); do
    took=$(apply linux "$round") || exit 1
    best_linux=$(min "$best_linux" "$took")
    took=$(apply windows "$round") || exit 1
    best_windows=$(min "$best_windows" "$took")
  done
  printf '%6d new files: linux %7.2f s, rpq.exe under Wine (%s) %7.2f s, ratio %.1fx, %.0f files/s under Wine\n' \
    "$count" "$best_linux" "$PELLORIN_WINEARCH" "$best_windows" "$(echo "$best_windows / $best_linux" | bc -l)" \
    "$(echo "$count / $best_windows" | bc -l)"
done
rm -rf "$work"
