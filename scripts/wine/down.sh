#!/usr/bin/env bash
# Closing test fixture: stops the prefix's wineserver and every Wine process under it.
set -euo pipefail
. "$(dirname "$0")/env.sh"
"$wineserver" -k </dev/null >/dev/null 2>&1 || true
"$wineserver" -w </dev/null >/dev/null 2>&1 || true
echo "wineserver down for $WINEPREFIX"
