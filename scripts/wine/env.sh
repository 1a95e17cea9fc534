# Sourced by the Wine scripts: the prefix of this build ($PELLORIN_WINEPREFIX), quiet Wine, no
# prompts for the .NET and HTML runtimes that the programs never use.
export WINEPREFIX="${PELLORIN_WINEPREFIX:?PELLORIN_WINEPREFIX names the Wine prefix}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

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
ensure_server() {
  mkdir -p "$WINEPREFIX"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if ! server_running; then
    [ -f "$WINEPREFIX/system.reg" ] || setsid -w "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&-
    setsid "$wineserver" -p </dev/null >/dev/null 2>&1 9>&- || true  # exits 2 when wineboot left one running
    setsid -w "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
  exec 9>&-
}
