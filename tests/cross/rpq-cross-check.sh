#!/usr/bin/env bash
# The same scenarios done by rpq on Linux and by rpq.exe under Wine must give the same bytes:
# the archive that create writes, the package that pack writes, and the installation and the
# archive that apply-kit leaves.
#   rpq-cross-check.sh LINUX_RPQ WINDOWS_RPQ WORK_FOLDER   (PELLORIN_WINEPREFIX set)
set -euo pipefail
linux=$1 windows=$2 work=$3
wine_run=$(cd "$(dirname "$0")/../../scripts/wine" && pwd)/run.sh
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# Windows' view of a host path: drive Z: is the host's root in every Wine prefix.
win() { local path; path=$(realpath -m "$1"); printf 'Z:%s' "${path//\//\\}"; }
rpq_exe() { "$wine_run" "$windows" "$@"; }
same() {
  if ! diff -r "$1" "$2" >/dev/null; then
    echo "FAILED: $3 differ between Linux and Windows"
    diff -r "$1" "$2" | head -n 20
    exit 1
  fi
  echo "same: $3"
}

# Members of every kind: text, a compressible run, bytes that do not compress, a name in
# Chinese, and a folder deeper than one level.
mkdir -p base/data/deep/er changes-1/data changes-2/data/new
printf 'first a\n' >base/data/a.txt
head -c 70000 /dev/zero | tr '\0' 'q' >base/data/run.bin
head -c 50000 /dev/urandom >base/data/noise.bin
printf '說明\n' >base/data/說明.txt
printf 'deep\n' >base/data/deep/er/d.txt
printf 'second a, longer than the first\n' >changes-1/data/a.txt
head -c 9000 /dev/urandom >changes-2/data/new/c.bin
printf 'second 說明\n' >changes-2/data/說明.txt

"$linux" create --version 1.0 -C base linux.rpq data >/dev/null
rpq_exe create --version 1.0 -C "$(win base)" "$(win windows.rpq)" data >/dev/null
cmp linux.rpq windows.rpq && echo "same: the archive create writes"

for side in linux windows; do mkdir -p "kit-$side"; done
"$linux" pack --target items.rpq --version 1.2 --step 1=changes-1 --step 2=changes-2 kit-linux/itemspatch >/dev/null
rpq_exe pack --target items.rpq --version 1.2 --step "1=$(win changes-1)" --step "2=$(win changes-2)" \
  "$(win kit-windows/itemspatch)" >/dev/null
same kit-linux/itemspatch kit-windows/itemspatch "the package pack writes"

# A package from two builds of the archive: the base, then the base with both steps' changes.
mkdir -p build-1.2
cp -r base/. changes-1/. changes-2/. build-1.2/
"$linux" create --version 1.2 -C build-1.2 linux-1.2.rpq data >/dev/null
"$linux" pack --target items.rpq --from linux.rpq --to linux-1.2.rpq builds-linux/itemspatch >/dev/null
rpq_exe pack --target items.rpq --from "$(win linux.rpq)" --to "$(win linux-1.2.rpq)" \
  "$(win builds-windows/itemspatch)" >/dev/null
same builds-linux/itemspatch builds-windows/itemspatch "the package pack writes from two builds"

# One kit: the package, a loose file, a plain folder with a counterpart in the installation.
kit=kit-linux
printf 'Patch 1.2\n' >"$kit/readme.txt"
printf '新版\n' >"$kit/說明.txt"
mkdir -p "$kit/sollowen"
printf '[graphics]\nquality=high\n' >"$kit/sollowen/config.ini"
mkdir -p game/sollowen/data
cp linux.rpq game/sollowen/data/items.rpq
printf '[graphics]\nquality=low\n' >game/sollowen/config.ini
printf 'Quiveran\n' >game/readme.txt
cp -r game game-linux
cp -r game game-windows

"$linux" apply-kit "$kit" game-linux 2>/dev/null
rpq_exe apply-kit "$(win "$kit")" "$(win game-windows)" 2>/dev/null
same game-linux game-windows "the installation apply-kit leaves"
cmp game-linux/sollowen/data/items.rpq linux.rpq >/dev/null && { echo "FAILED: the archive was not patched"; exit 1; }
"$linux" verify game-windows/sollowen/data/items.rpq >/dev/null
echo "cross-check passed"
