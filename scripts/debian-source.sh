#!/usr/bin/env bash
# Fetches and unpacks a Debian source package into a cache folder, without touching the
# machine's apt configuration: a private deb-src list is derived from the machine's own
# sources (scripts/apt-sources.sh) and apt is pointed at it.
#   scripts/debian-source.sh PACKAGE DEST          fetches it when missing
#   scripts/debian-source.sh --path PACKAGE DEST   only looks (a configure asks this)
# Prints the unpacked source folder, or with --path nothing when DEST does not hold it yet.
# Reuses DEST when it already holds the unpacked source.
set -euo pipefail
path_only=false
if [ "$1" = --path ]; then
  path_only=true
  shift
fi
package=$1 dest=$2
found=
[ -d "$dest" ] && found=$(find "$dest" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
if [ -n "$found" ] && [ -f "$found/.pellorin-unpacked" ]; then
  echo "$found"
  exit 0
fi
$path_only && exit 0
mkdir -p "$dest"

apt_dir=$dest/apt
rm -rf "$apt_dir"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
sources=$apt_dir/sources.list

"$(dirname "$0")/apt-sources.sh" | sed 's/^deb /deb-src /' >"$sources"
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
