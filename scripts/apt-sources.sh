#!/usr/bin/env bash
# Prints the machine's own Debian apt sources as one-line "deb" entries (the same URIs, suites,
# components and keyring), from its deb822 files and its one-line files alike. Only the
# entries of the machine's Debian release are printed (its codename, and codename-updates,
# codename-security …), so that a third party's repository does not come along.
set -euo pipefail
. /etc/os-release
codename=${VERSION_CODENAME:?/etc/os-release names no codename}

{
  # deb822 files: each "Types: deb" stanza, one line per suite.
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris != "") {
          n = split(suites, s, " ")
          options = key != "" ? "[signed-by=" key "] " : ""
          for (i = 1; i <= n; i++) printf "deb %s%s %s %s\n", options, uris, s[i], comps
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
    ' "$file"
  done
  # One-line files: their deb lines as they stand.
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n 's/^[[:space:]]*\(deb[[:space:]].*\)/\1/p' "$file"
  done
} | awk -v codename="$codename" '
  # The suite is the field after the URI, options in brackets skipped.
  {
    line = $0; sub(/^deb[[:space:]]+/, "", line)
    if (line ~ /^\[/) sub(/^\[[^]]*\][[:space:]]*/, "", line)
    split(line, f, /[[:space:]]+/)
    if (f[2] == codename || index(f[2], codename "-") == 1) print
  }'
