#!/usr/bin/env bash
# One command from a fresh machine to a patch run: installs what is missing, builds the
# program, lays out a demonstration under ./demo and starts the program on it, then prints
# what changed in the installation.
#
#   demo/kit/        the patch kit, with the program inside it: a loose file, a plain folder
#                    and a patch folder for the items archive
#   demo/prefix/     a Wine-style prefix whose system.reg names the installation,
#                    C:\Games\Quiveran\ = demo/prefix/drive_c/Games/Quiveran/
#
# With $DISPLAY set the program opens in a real window and waits for you (press 確定).
# Without one it runs under Xvfb, and OK and the boxes that follow are pressed for you.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh --linux
cmake --preset default >/dev/null
cmake --build --preset default --target Pellorin rpq
rpq=$root/build/default/tools/rpq/rpq

demo=$root/demo
kit=$demo/kit
prefix=$demo/prefix
install=$prefix/drive_c/Games/Quiveran
rm -rf "$demo"
mkdir -p "$kit" "$prefix/dosdevices" "$install/sollowen/data" "$demo/work"
ln -s ../drive_c "$prefix/dosdevices/c:"

# The registry as Wine writes it; the program reads "workpath" from it.
cat >"$prefix/system.reg" <<'EOF'
WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win32

[Software\\Morvessa\\Quiveran] 1700000000
#time=1d9e8f0a0b0c0d0
"workpath"="C:\\Games\\Quiveran\\"
EOF

# The installation: the items archive at version 1.1 and an old configuration.
work=$demo/work
mkdir -p "$work/items/data"
echo "Sword of the first season" >"$work/items/data/sword.txt"
echo "Shield that no patch touches" >"$work/items/data/shield.txt"
"$rpq" create --version 1.1 -C "$work/items" "$install/sollowen/data/items.rpq" data >/dev/null
printf '[graphics]\nquality=low\n' >"$install/sollowen/config.ini"
echo "Quiveran, first season" >"$install/readme.txt"

# The kit: the program, a loose file, a plain folder and an items patch in two steps. The demo
# runs the Linux program, which kit init would pass by for a Windows build it finds.
"$rpq" kit init "$kit" --program "$root/build/default/src/app/Pellorin" >/dev/null
echo "Quiveran, second season: what is new" >"$kit/readme.txt"
mkdir -p "$kit/sollowen"
printf '[graphics]\nquality=high\n' >"$kit/sollowen/config.ini"
mkdir -p "$work/step2/data" "$work/step3/data"
echo "Sword of the second season, sharper" >"$work/step2/data/sword.txt"
echo "A potion new in the second season" >"$work/step3/data/potion.txt"
"$rpq" pack --target items.rpq --version 1.3 --step 2="$work/step2" --step 3="$work/step3" "$kit/itemspatch" >/dev/null

# Every file of the installation with its size and checksum, and each archive's members.
snapshot() {
  (
    cd "$install"
    find . -type f | LC_ALL=C sort | while read -r file; do
      printf '%10s  %.16s  %s\n' "$(stat -c %s "$file")" "$(sha256sum <"$file")" "${file#./}"
    done
    find . -iname '*.rpq' -type f | LC_ALL=C sort | while read -r archive; do
      echo
      echo "${archive#./}: version $("$rpq" info "$archive" | awk '$1 == "version" { print $2 }')"
      "$rpq" list "$archive" | sed -n '2,$p' | grep -v 'listed$'
    done
  )
}
snapshot >"$work/before.txt"

export WINEPREFIX=$prefix
if [ -n "${DISPLAY:-}" ]; then
  echo "Starting the program on $DISPLAY: press 確定 to run the kit."
  "$kit/Pellorin"
else
  # A display of its own; Xvfb picks a free number and writes it to fd 3.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start (see $work/xvfb.log)"; exit 1; }
  export DISPLAY=:$(head -n1 "$work/display")
  echo "No display: running the program under Xvfb on $DISPLAY and pressing 確定 for you."

  mkdir -m 700 "$work/runtime"
  XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb "$kit/Pellorin" &
  program=$!
  # The id of the program's visible window with this caption, if it has one.
  window_named() {
    for id in $(xdotool search --onlyvisible --pid "$program" 2>/dev/null); do
      [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
    done
    return 1
  }
  main=
  for _ in $(seq 300); do main=$(window_named "Quiveran PatchKit") && break; sleep 0.1; done
  [ -n "$main" ] || { echo "the main window did not appear"; kill "$program"; exit 1; }
  # 確定 sits at (328, 240) in the window and is 73 x 25 pixels.
  xdotool mousemove --window "$main" 364 252 click 1
  # Answer every box the run shows (the completion message, or a notice) with Return.
  for _ in $(seq 600); do
    kill -0 "$program" 2>/dev/null || break
    for id in $(xdotool search --onlyvisible --pid "$program" 2>/dev/null); do
      name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
      case "$name" in
        "Quiveran PatchKit" | "檔案正在更新中,請等待...") ;;
        *)
          echo "The program shows a box \"$name\"; pressing Return."
          xdotool windowfocus "$id" key Return
          sleep 0.5
          ;;
      esac
    done
    sleep 0.1
  done
  if kill -0 "$program" 2>/dev/null; then
    echo "the program did not end"
    kill "$program"
    exit 1
  fi
  status=0
  wait "$program" || status=$?
  [ "$status" -eq 0 ] || { echo "the program ended with exit code $status"; exit 1; }
fi

snapshot >"$work/after.txt"
echo
echo "What changed in the installation ($install)"
echo "(- before the run, + after it; size, checksum, file; then each archive's members):"
changes=$(diff -u "$work/before.txt" "$work/after.txt" | tail -n +3 | grep -E '^[-+]' || true)
echo "${changes:-  nothing}"
