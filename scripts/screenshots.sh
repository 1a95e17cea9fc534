#!/usr/bin/env bash
# Pictures of the three windows, drawn by the real widgets offscreen: docs/main-window.png,
# docs/folder-chooser.png and docs/progress-window.png. The main window shows the
# installation folder that the registry of a small Wine-style prefix names, as in a run, and
# the chooser's tree shows that prefix's drives, C: laid out as Wine makes it and Z:.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --linux
cmake --preset default >/dev/null
cmake --build --preset default --target PellorinScreenshots

scratch=$(mktemp -d /tmp/pellorin-screenshots.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
drive_c=$prefix/drive_c
mkdir -p "$prefix/dosdevices" "$drive_c/Games/Quiveran/sollowen/data" "$drive_c/Program Files" \
  "$drive_c/ProgramData" "$drive_c/users/Public" "$drive_c/windows/system32" "$scratch/kit" docs
ln -s ../drive_c "$prefix/dosdevices/c:"
ln -s / "$prefix/dosdevices/z:"
cat >"$prefix/system.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win32

[Software\\Morvessa\\Quiveran] 1700000000
"workpath"="C:\\Games\\Quiveran\\"
REG

mkdir -m 700 "$scratch/runtime"
WINEPREFIX=$prefix QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$scratch/runtime \
  build/default/src/app/PellorinScreenshots docs "$scratch/kit/Pellorin"
ls -l docs/main-window.png docs/folder-chooser.png docs/progress-window.png
