#!/usr/bin/env bash
# Pictures of the three windows of Pellorin.exe as Wine shows them, taken from a real run under
# Xvfb (the end-to-end run that picks the installation in the folder chooser):
# docs/windows/main-window.png, folder-chooser.png and progress-window.png.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh imagemagick
cmake --preset default >/dev/null
cmake --build --preset default --target rpq
cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686 --target Pellorin WindowProbe

# The kits' program, the 32-bit one, in the Wine root.
PELLORIN_SHOTS=$PWD/docs/windows PELLORIN_WINE_ROOT=$(scripts/wine-root.sh) tests/app/win32/pellorin-e2e.sh \
  "$PWD/build/default/tools/rpq/rpq" "$PWD/build/windows-i686/src/app/Pellorin.exe" \
  "$PWD/build/windows-i686/screenshots" browse "$PWD/build/windows-i686/tests/WindowProbe.exe" 2>/dev/null
ls -l docs/windows/main-window.png docs/windows/folder-chooser.png docs/windows/progress-window.png
