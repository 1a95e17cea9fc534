#!/usr/bin/env bash
# The Debian root in which the 32-bit programs run under Wine: the host keeps its own packages
# (adding i386 to it would upgrade its libc, systemd … in lockstep), and this root carries a
# 32-bit and a 64-bit Wine, the X client libraries of both architectures and the fonts of the
# windows' texts. Built with mmdebstrap from the machine's own Debian sources, once per machine
# into the cache outside the checkout, keyed by those sources and the package list; reused
# when present. Prints its folder.
#   scripts/wine-root.sh           builds it when missing (as root: mmdebstrap and chroot need it)
#   scripts/wine-root.sh --path    only prints where it is, built or not
# Commands run in it through scripts/wine/in-root.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-cache.sh

x_libraries=(libx11-6 libx11-xcb1 libxext6 libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1
             libxcomposite1 libxfixes3 libxxf86vm1)
packages=(wine32:i386 libwine:i386 wine64 "${x_libraries[@]}" "${x_libraries[@]/%/:i386}"
          fonts-dejavu-core fonts-arphic-uming)
mapfile -t sources < <(scripts/apt-sources.sh)
[ ${#sources[@]} -gt 0 ] || { echo "no Debian apt sources found on this machine" >&2; exit 1; }
. /etc/os-release
key=$(printf '%s\n' "$VERSION_CODENAME" "${sources[@]}" "${packages[@]}" | sha256sum | cut -c1-12)
root=$pellorin_cache/wine-root-$VERSION_CODENAME-$key

if [ "${1:-}" = --path ] || [ -f "$root/.pellorin-built" ]; then
  echo "$root"
  exit 0
fi
[ "$(id -u)" -eq 0 ] || { echo "the Wine root is built as root (mmdebstrap, chroot): run this script as root" >&2; exit 1; }

echo "building the Wine root for 32-bit programs into $root (once per machine)" >&2
start=$SECONDS
rm -rf "$root" "$root.partial"
mkdir -p "$pellorin_cache"
include=$(IFS=,; echo "${packages[*]}")
mmdebstrap --quiet --variant=apt --architectures=amd64,i386 --include="$include" \
  "$VERSION_CODENAME" "$root.partial" "${sources[@]}" >&2
mv "$root.partial" "$root"
touch "$root/.pellorin-built"
echo "Wine root built in $((SECONDS - start)) s, $(du -sh "$root" | cut -f1)" >&2
echo "$root"
