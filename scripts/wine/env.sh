# Sourced by the Wine scripts: the prefix of this build, quiet Wine, no prompts for the .NET and
# HTML runtimes that the programs never use.
#   PELLORIN_WINEPREFIX  the prefix; each kind has its own folder, this name with -win32 or -win64
#                        (-root-win32, -root-win64 for the Wine root's)
#   PELLORIN_WINEARCH    the prefix's kind: win64 (the default; 32-bit programs run in it through
#                        WoW64) or win32, which stands for a 32-bit Windows
#   PELLORIN_WINE_ROOT   the Wine root to run in (scripts/wine-root.sh), which has the 32-bit
#                        Wine that the host lacks; unset, the host's wine64 runs the programs.
# The host's Wine and the root's never share a prefix: each build has its own.
export WINEARCH=${PELLORIN_WINEARCH:-win64}
case $WINEARCH in
  win32 | win64) ;;
  *) echo "PELLORIN_WINEARCH is win32 or win64, not '$WINEARCH'" >&2; exit 1 ;;
esac
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
: "${PELLORIN_WINEPREFIX:?PELLORIN_WINEPREFIX names the Wine prefix}"
if [ -n "${PELLORIN_WINE_ROOT:-}" ]; then
  export WINEPREFIX=$PELLORIN_WINEPREFIX-root-$WINEARCH
  export PELLORIN_WINE_ROOT
  wine=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/root/wine
  wineserver=$(dirname "$wine")/wineserver
else
  [ "$WINEARCH" = win64 ] || { echo "the host has no 32-bit Wine: a win32 prefix needs PELLORIN_WINE_ROOT" >&2; exit 1; }
  export WINEPREFIX=$PELLORIN_WINEPREFIX-$WINEARCH
  wine=/usr/lib/wine/wine64
  wineserver=/usr/lib/wine/wineserver
fi

# Whether this prefix's wineserver is running: its socket lives in a folder named after the
# prefix folder's device and inode, below the temporary folder that the prefix's "wineserver"
# file names.
server_running() {
  local id base
  [ -f "$WINEPREFIX/wineserver" ] || return 1
  base=/tmp/$(cat "$WINEPREFIX/wineserver")
  id=$(printf 'server-%x-%x' "0x$(stat -c %D "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  [ -S "$base/$id/socket" ]
}

# Makes the prefix if needed and starts one wineserver with its services for the prefix,
# under the lock that keeps two starters apart. Nothing of it may hold the caller's output or
# the lock open: ctest waits for every holder of a test's output pipe, and Wine's services
# live as long as the server.
# The server must be the persistent one: a server that a program started ends as soon as no
# program runs, and a program started while it shuts down dies with it before printing
# anything. wineboot starts such a server, so it is let go before the persistent one starts.
ensure_server() {
  mkdir -p "$WINEPREFIX"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if ! server_running; then
    [ -f "$WINEPREFIX/system.reg" ] || setsid -w "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&-
    # A server still running (wineboot's, or one that a program started) makes -p fail.
    local tries=0
    until setsid "$wineserver" -p </dev/null >/dev/null 2>&1 9>&-; do
      tries=$((tries + 1))
      [ "$tries" -lt 5 ] || { echo "no persistent wineserver could start for $WINEPREFIX" >&2; exit 1; }
      "$wineserver" -w </dev/null >/dev/null 2>&1 9>&- || true
    done
    setsid -w "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
  exec 9>&-
}
