#!/usr/bin/env bash
# Builds the Windows programs and tests (MinGW-w64, static) and runs them under Wine: installs
# what is missing and makes what the cache outside the checkout lacks (scripts/install-deps.sh:
# LZO's source, the static Qt for i686 and the Wine root), and builds the Linux rpq that rpq.exe
# is cross-checked against.
#   - i686 (build/windows-i686), the programs kits carry: every test in a 32-bit prefix, which
#     stands for 32-bit Windows, and again in a 64-bit prefix, through WoW64; in the Wine root.
#   - x86-64 (build/windows): rpq.exe and the test programs are built. With
#     PELLORIN_WINDOWS_X86_64=test, its static Qt and Pellorin.exe too, and every test runs
#     under the host's wine64; that Qt is a second build as long as the first, left out of a
#     plain run to keep CI within its time.
set -euo pipefail
cd "$(dirname "$0")/.."
x86_64=${PELLORIN_WINDOWS_X86_64:-build}
case $x86_64 in
  build | test) ;;
  *) echo "PELLORIN_WINDOWS_X86_64 is build or test, not '$x86_64'" >&2; exit 1 ;;
esac

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target rpq
linux_rpq=$PWD/build/default/tools/rpq/rpq
jobs=$(nproc)

cmake --preset windows-i686 -DPELLORIN_LINUX_RPQ="$linux_rpq" >/dev/null
cmake --build --preset windows-i686 -j "$jobs"
scripts/program-size.sh
scripts/program-start.sh
# A test program under Wine has been seen, once in some thousand runs, to die as it ended, after
# its verdict was printed (a SEGFAULT of a test that passed). The tests that failed run once more,
# named and counted here, so that such a death shows instead of failing the run or hiding.
suite() {
  local preset=$1 build=$2
  ctest --preset "$preset" -j "$jobs" && return 0
  local failed=$build/Testing/Temporary/LastTestsFailed.log
  echo "$preset: $(wc -l <"$failed") failed test(s) run once more: $(cut -d: -f2 "$failed" | tr '\n' ' ')"
  ctest --preset "$preset" -j "$jobs" --rerun-failed --output-on-failure
}
suite windows-i686 build/windows-i686
suite windows-i686-wow64 build/windows-i686
# After the suites, not straight after the build: the build's gigabytes still going to the disk
# would slow both sides' flushes.
scripts/bench-wine-copy.sh

if [ "$x86_64" = test ]; then
  scripts/build-qt-mingw.sh cmake/mingw-x86_64.cmake >/dev/null
  cmake --preset windows -DPELLORIN_LINUX_RPQ="$linux_rpq" >/dev/null
  cmake --build --preset windows -j "$jobs"
  ctest --preset windows -j "$jobs"
else
  cmake --preset windows -DPELLORIN_BUILD_APP=OFF >/dev/null
  cmake --build --preset windows -j "$jobs"
fi
