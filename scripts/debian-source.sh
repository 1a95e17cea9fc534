#!/usr/bin/env bash
# Fetches and unpacks a Debian source package into a cache folder, without touching the
# machine's apt configuration: a private deb-src list is derived from the machine's own
# sources (the same URIs, suites, components and keyring) and apt is pointed at it.
#   scripts/debian-source.sh PACKAGE DEST
# Prints the unpacked source folder. Reuses DEST when it already holds the unpacked source.
set -euo pipefail
package=$1 dest=$2
mkdir -p "$dest"
found=$(find "$dest" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
if [ -n "$found" ] && [ -f "$found/.pellorin-unpacked" ]; then
  echo "$found"
  exit 0
fi

apt_dir=$dest/apt
rm -rf "$apt_dir"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
sources=$apt_dir/sources.list

# deb822 files: turn each "Types: deb" stanza into a deb-src line.
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  awk '
    function flush() {
      if (types ~ /deb/ && uris != "") {
        n = split(suites, s, " ")
        for (i = 1; i <= n; i++) printf "deb-src [signed-by=%s] %s %s %s\n", key, uris, s[i], comps
      }
      types = uris = suites = comps = key = ""
    }
    /^[[:space:]]*$/ { flush(); next }
    /^Types:/ { types = $0; sub(/^Types:[[:space:]]*/, "", types) }
    /^URIs:/ { uris = $2 }
    /^Suites:/ { suites = $0; sub(/^Suites:[[:space:]]*/, "", suites) }
    /^Components:/ { comps = $0; sub(/^Components:[[:space:]]*/, "", comps) }
    /^Signed-By:/ { key = $2 }
    END { flush() }
  ' "$file" >>"$sources"
done
# One-line files: copy their deb lines as deb-src.
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$sources"
done
[ -s "$sources" ] || { echo "no apt sources found to derive deb-src lines from" >&2; exit 1; }

apt_options=(-o "Dir::Etc::SourceList=$sources" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
             -qq)
# As root apt drops to its _apt user, which cannot write this private folder; a user needs no lock.
if [ "$(id -u)" -eq 0 ]; then apt_options+=(-o APT::Sandbox::User=root); else apt_options+=(-o Debug::NoLocking=1); fi
apt-get "${apt_options[@]}" update >&2
(cd "$dest" && apt-get "${apt_options[@]}" source "$package" >&2)
found=$(find "$dest" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
[ -n "$found" ] || { echo "apt-get source $package unpacked nothing" >&2; exit 1; }
touch "$found/.pellorin-unpacked"
echo "$found"
