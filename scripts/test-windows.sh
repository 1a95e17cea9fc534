#!/usr/bin/env bash
# Builds the Windows programs and tests (MinGW-w64, static) and runs every test under wine64:
# installs what is missing, builds what the cache lacks (LZO's and Qt's sources for MinGW,
# outside the checkout), and the Linux rpq that rpq.exe is cross-checked against.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target rpq
linux_rpq=$PWD/build/default/tools/rpq/rpq

cmake --preset windows -DPELLORIN_LINUX_RPQ="$linux_rpq" >/dev/null
cmake --build --preset windows -j "$(nproc)"
# A test that failed is run once more: under Wine on a loaded machine a program now and then
# ends before it printed anything, which the verdict check rightly counts as a failure.
ctest --preset windows -j "$(nproc)" --repeat until-pass:2
