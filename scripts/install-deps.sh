#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Pellorin needs, on Linux
# and for the Windows builds (MinGW-w64 for x86-64 and i686, wine64, mmdebstrap), fetches LZO's
# source for MinGW into the cache outside the checkout (scripts/windows-cache.sh), and builds
# the Wine root in which the 32-bit programs are tested there (scripts/wine-root.sh, as root).
# Packages named as arguments are installed too (a script's own extras, such as the screen
# capture of scripts/screenshots-windows.sh). Safe to run again: what is present already is
# left as it is.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  liblzo2-dev libcli11-dev
  qt6-base-dev libxcb1-dev qt6-translations-l10n fonts-arphic-uming
  fonts-dejavu-core xvfb xdotool x11-utils openbox attr
  # The compression benchmark's yardstick.
  lzop
  # The Windows builds: the compilers (posix threads), Wine to run the 64-bit tests, dpkg-dev
  # for apt-get source, mmdebstrap for the Wine root that runs the 32-bit ones.
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine64 dpkg-dev mmdebstrap
  "$@"
)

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

cd "$(dirname "$0")/.."
. scripts/windows-cache.sh
scripts/debian-source.sh lzo2 "$pellorin_cache/sources" >/dev/null
if [ "$(id -u)" -eq 0 ]; then
  scripts/wine-root.sh >/dev/null
else
  echo "not root: the Wine root for the 32-bit Windows tests is not built (they run as root, as CI does)" >&2
fi
