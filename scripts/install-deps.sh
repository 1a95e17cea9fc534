#!/usr/bin/env bash
# Installs what building, testing and running Pellorin needs, and makes what the Windows builds
# take from the cache outside the checkout (scripts/windows-cache.sh); a configure only looks
# for these and names this script when one is missing.
#   scripts/install-deps.sh [PACKAGE ...]           the Linux and the Windows builds
#   scripts/install-deps.sh --linux [PACKAGE ...]   the Linux builds only
# The Linux builds need Debian packages only. The Windows builds add MinGW-w64 for x86-64 and
# i686, wine64 and mmdebstrap, LZO's source for MinGW, the static Qt for i686
# (scripts/build-qt-mingw.sh, once per machine and the longest step here; the x86-64 one is
# built only when asked for) and the Wine root in which the 32-bit programs are tested
# (scripts/wine-root.sh, as root). Packages named as arguments are installed too (a script's
# own extras, such as the screen capture of scripts/screenshots-windows.sh). Safe to run
# again, and quick when everything is present: what is there already is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
windows=true
if [ "${1:-}" = --linux ]; then
  windows=false
  shift
fi

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  liblzo2-dev libcli11-dev
  qt6-base-dev libxcb1-dev qt6-translations-l10n fonts-arphic-uming
  fonts-dejavu-core xvfb xdotool x11-utils openbox attr
  # The compression benchmark's yardstick.
  lzop
  "$@"
)
if $windows; then
  packages+=(
    # The compilers (posix threads), GoogleTest's source to build with them, Wine to run the
    # 64-bit tests, dpkg-dev for apt-get source, mmdebstrap for the Wine root that runs the
    # 32-bit ones.
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
    googletest wine64 dpkg-dev mmdebstrap
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
$windows || exit 0

. scripts/windows-cache.sh
scripts/debian-source.sh lzo2 "$pellorin_cache/sources" >/dev/null
scripts/build-qt-mingw.sh cmake/mingw-i686.cmake >/dev/null
if [ "$(id -u)" -eq 0 ]; then
  scripts/wine-root.sh >/dev/null
else
  echo "not root: the Wine root for the 32-bit Windows tests is not built (they run as root, as CI does)" >&2
fi
