#!/usr/bin/env bash
# The cross-compiling emulator: runs a Windows program in the build's Wine prefix. It starts
# the server detached first when none runs (test discovery runs programs before any fixture).
set -euo pipefail
. "$(dirname "$0")/env.sh"
server_running || ensure_server
exec "$wine" "$@"
