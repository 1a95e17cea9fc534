#!/usr/bin/env bash
# Runs a command inside the Wine root named by $PELLORIN_WINE_ROOT (scripts/wine-root.sh), in
# the caller's folder: in a mount namespace of its own, with /proc, /sys, /dev and /tmp bound
# in, so that paths under /tmp and the X server's socket are the same inside and out, and the
# checkout at its own path (the build folders, their programs and prefixes live in it). Needs
# root, as chroot does. $PELLORIN_WINE_HIDE may name a folder of the root to show empty (a
# test's way to take a font away).
#   in-root.sh PROGRAM ARGS...
set -euo pipefail
root=${PELLORIN_WINE_ROOT:?PELLORIN_WINE_ROOT names the Wine root}
checkout=$(cd "$(dirname "$0")/../.." && pwd)
[ -f "$root/.pellorin-built" ] || { echo "no Wine root at $root: run scripts/install-deps.sh" >&2; exit 1; }
case $PWD/ in
  "$checkout"/* | /tmp/*) ;;
  *) echo "in-root.sh: the folder $PWD is neither in the checkout nor under /tmp, and not seen in the Wine root" >&2; exit 1 ;;
esac
mkdir -p "$root$checkout"
exec unshare --mount --propagation private -- /bin/sh -ec '
  root=$1 checkout=$2 folder=$3
  shift 3
  for dir in /proc /sys /dev /tmp; do mount --rbind "$dir" "$root$dir"; done
  mount --rbind "$checkout" "$root$checkout"
  [ -z "${PELLORIN_WINE_HIDE:-}" ] || mount -t tmpfs -o ro hidden "$root$PELLORIN_WINE_HIDE"
  exec chroot "$root" /usr/bin/env --chdir="$folder" "$@"
' in-root "$root" "$checkout" "$PWD" "$@"
