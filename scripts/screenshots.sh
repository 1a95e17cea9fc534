#!/usr/bin/env bash
# Pictures of the three windows, drawn by the real widgets offscreen: docs/main-window.png,
# docs/folder-chooser.png and docs/progress-window.png. The main window shows the
# installation folder that the registry of a small Wine-style prefix names, as in a run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target PellorinScreenshots

scratch=$(mktemp -d /tmp/pellorin-screenshots.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
mkdir -p "$prefix/dosdevices" "$prefix/drive_c/Games/Quiveran/sollowen/data" "$scratch/kit" docs
ln -s ../drive_c "$prefix/dosdevices/c:"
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
