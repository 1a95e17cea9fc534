#!/usr/bin/env bash
# Test fixture: the prefix made and its wineserver kept warm for the whole test run.
set -euo pipefail
. "$(dirname "$0")/env.sh"
ensure_server
echo "wineserver up for $WINEPREFIX"
