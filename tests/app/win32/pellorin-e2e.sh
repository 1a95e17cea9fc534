#!/usr/bin/env bash
# Pellorin.exe under Wine and Xvfb, run from a kit as a player runs it, against the Linux
# build's run (rpq apply-kit, the same run without windows) on the same scenario:
#   - a fresh Wine prefix of the kind $PELLORIN_WINEARCH names (scripts/wine/env.sh) whose
#     registry names the installation where a 32-bit installer writes it: under Wow6432Node in
#     a 64-bit prefix, and under SOFTWARE itself in a 32-bit one, which has no Wow6432Node
#     (MODE=ok, nofont), or names nothing, so that the main window offers C:\ (MODE=browse);
#   - a kit with a loose file, a plain folder, a patch folder and Pellorin.exe inside it;
#   - the program started, OK clicked (MODE=ok) or the folder chosen first in the chooser's
#     tree of the machine's drives with the keyboard, as a user would (MODE=browse), the
#     completion box answered;
#   - the installation and the archive compared byte for byte with the Linux run's;
#   - each box read as Windows reports it: Ctrl+C in it, and the clipboard's text (caption,
#     text, buttons: 確定) through WindowProbe.exe;
#   - MODE=second: a second start while the first runs shows that the program already runs,
#     brings the first window to the front and ends, changing nothing; the first then runs;
#   - MODE=notgame: no registry value, so the window offers C:\, which holds no sollowen
#     folder: OK asks for the folder to be chosen with 瀏覽, writes nothing, and the window stays
#     until Cancel.
#   - every window the program showed checked for characters that no font of the program could
#     draw (the program's report, $PELLORIN_GLYPH_REPORT): none may be found. MODE=nofont runs
#     the OK run in the Wine root with its Chinese font hidden, and passes only when the check
#     finds the characters drawn as empty boxes.
#   pellorin-e2e.sh LINUX_RPQ PELLORIN_EXE WORK_FOLDER MODE WINDOW_PROBE_EXE
# With PELLORIN_SHOTS naming a folder, the windows are captured there as the run shows them
# (main-window.png, folder-chooser.png, progress-window.png; scripts/screenshots-windows.sh).
set -euo pipefail
linux_rpq=$1 program=$2 work=$3 mode=$4 probe=$5
scripts=$(cd "$(dirname "$0")/../../../scripts" && pwd)
rm -rf "$work"
mkdir -p "$work"
cd "$work"

export PELLORIN_WINEPREFIX=$work/prefix
. "$scripts/wine/env.sh"
if [ "$mode" = nofont ]; then
  [ -n "${PELLORIN_WINE_ROOT:-}" ] || { echo "FAILED: hiding the font needs the Wine root"; exit 1; }
  export PELLORIN_WINE_HIDE=/usr/share/fonts/truetype/arphic
fi
# Where a 32-bit installer keeps the value: the 32-bit view of the registry.
game_key='HKLM\Software\Morvessa\Quiveran'
[ "$WINEARCH" = win64 ] && game_key='HKLM\Software\Wow6432Node\Morvessa\Quiveran'
export PELLORIN_GLYPH_REPORT="Z:$work/glyphs.txt"
cleanup() {
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }
# The program's report on the windows it showed: each named window was checked, and no
# character of theirs was found undrawn (MODE=nofont: some were).
check_glyphs() {
  local window
  [ -f glyphs.txt ] || fail "the program wrote no report on its windows' texts"
  for window in "$@"; do
    grep -qxF "checked $window" glyphs.txt || fail "the window \"$window\" was not checked for undrawn text"
  done
  if [ "$mode" = nofont ]; then
    grep -q '^undrawn ' glyphs.txt || fail "with the Chinese font hidden, no undrawn character was found"
    echo "undrawn characters found with the Chinese font hidden: $(grep -c '^undrawn ' glyphs.txt)"
  elif grep '^undrawn ' glyphs.txt; then
    fail "characters of the windows' texts that no font of the program can draw"
  fi
}

# The ids of the visible windows whose name is exactly the text, one a line; status 1 when
# there is none. A search that an X error ends (a window went away while it was being read)
# found nothing, and is made again; status 2 when none got through.
visible() {
  local ids
  for _ in $(seq 50); do
    ids=$(xdotool search --onlyvisible --name "^$1\$" 2>"$work/search.err") && { echo "$ids"; return 0; }
    [ -s "$work/search.err" ] || return 1
  done
  echo "no search of the windows got through: $(head -n 1 "$work/search.err")" >&2
  return 2
}
# Waits up to the given seconds for a visible window whose name is exactly the text; prints its id.
window_named() {
  local name=$1 seconds=$2 id
  for _ in $(seq $((seconds * 10))); do
    id=$(visible "$name" | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Answers a message box with Return, given to it once it has the focus.
press_return_in() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  xdotool key --window "$1" Return
}
# Captures the window, frame and all, when pictures are asked for.
# A window that has just appeared may not be drawn yet: it is taken again until the picture
# holds more than one colour.
shot() {
  [ -n "${PELLORIN_SHOTS:-}" ] || return 0
  mkdir -p "$PELLORIN_SHOTS"
  for _ in $(seq 50); do
    import -window "$1" "$PELLORIN_SHOTS/$2"
    [ "$(identify -format %k "$PELLORIN_SHOTS/$2")" -gt 1 ] && return 0
    sleep 0.1
  done
  fail "the window for $2 was never drawn"
}
# What Windows reports: WindowProbe.exe's output (clipboard, foreground).
probe() { "$wine" "$probe" "$@" </dev/null 2>/dev/null 9>&-; }
# The box's text as Ctrl+C in it copies it, checked against caption, text and buttons.
expect_box_copy() {
  local box=$1 caption=$2 text=$3 copied rule=---------------------------
  xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
  xdotool key --window "$box" ctrl+c
  for _ in $(seq 50); do
    copied=$(probe clipboard | tr -d '\r') && [ -n "$copied" ] && break
    sleep 0.1
  done
  [ "$copied" = "$(printf '%s\n%s\n%s\n%s\n%s\n確定   \n%s' "$rule" "$caption" "$rule" "$text" "$rule" "$rule")" ] ||
    fail "the box \"$caption\" reads: $copied"
}
# Waits until no visible window has the name.
gone() {
  local status
  for _ in $(seq "$(($2 * 10))"); do
    status=0
    visible "$1" >/dev/null || status=$?
    [ "$status" -eq 1 ] && return 0
    sleep 0.1
  done
  return 1
}
# Waits up to the given seconds for the process to end. A program's end is told by its process,
# not by its windows: a search of the windows can fail while they are being destroyed.
ended() {
  for _ in $(seq "$(($2 * 10))"); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
# Clicks at a point of the window's client area, given in the layout's pixels.
click_in() {
  local id=$1 x=$2 y=$3
  xdotool mousemove --window "$id" "$x" "$y" click 1
}

# The display, and the prefix with its server.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display 2>xvfb.log &
xvfb=$!
for _ in $(seq 100); do [ -s display ] && break; sleep 0.1; done
[ -s display ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 display)
ensure_server

# The installation at C:\Games\Quiveran\ and the registry value that names it.
install=$WINEPREFIX/drive_c/Games/Quiveran
mkdir -p "$install/sollowen/data" base/data step2/data step3/data
printf 'Sword of the first season\n' >base/data/sword.txt
printf 'Shield that no patch touches\n' >base/data/shield.txt
head -c 40000 /dev/urandom >base/data/noise.bin
"$linux_rpq" create --version 1.1 -C base "$install/sollowen/data/items.rpq" data >/dev/null
printf '[graphics]\nquality=low\n' >"$install/sollowen/config.ini"
printf 'Quiveran, first season\n' >"$install/readme.txt"
if [ "$mode" = ok ] || [ "$mode" = second ] || [ "$mode" = nofont ]; then
  setsid -w "$wine" reg add "$game_key" /v workpath /t REG_SZ \
    /d 'C:\Games\Quiveran\' /f </dev/null >/dev/null 2>&1 9>&- || fail "reg add"
fi
if [ "$mode" = wrongtype ]; then
  setsid -w "$wine" reg add "$game_key" /v workpath /t REG_DWORD \
    /d 5 /f </dev/null >/dev/null 2>&1 9>&- || fail "reg add"
fi

# The kit, with the program inside it.
kit=$work/kit
mkdir -p "$kit/sollowen"
cp "$program" "$kit/Pellorin.exe"
printf 'Quiveran, second season\n' >"$kit/readme.txt"
printf '[graphics]\nquality=high\n' >"$kit/sollowen/config.ini"
printf 'Sword of the second season, sharper\n' >step2/data/sword.txt
printf 'A potion new in the second season\n' >step3/data/potion.txt
head -c 20000 /dev/urandom >step3/data/map.bin
"$linux_rpq" pack --target items.rpq --version 1.3 --step 2=step2 --step 3=step3 "$kit/itemspatch" >/dev/null

# The Linux run on a copy of the installation.
cp -r "$install" original
cp -r "$install" expected
"$linux_rpq" apply-kit "$kit" expected >/dev/null 2>&1 || fail "the Linux run"

# The program's run, from the kit's own folder as Explorer starts it.
# setsid waits for the program in case it had to start it in a process of its own, so that
# this process ends with the program.
(cd "$kit" && exec setsid -w "$wine" "Z:${kit//\//\\}\\Pellorin.exe" </dev/null >"$work/program.log" 2>&1 9>&-) &
run=$!
if [ "$mode" = wrongtype ]; then
  # A value of another type is the registry reader's error, in a box with the program's title;
  # the main window never shows, and answering the box ends the program with nothing changed.
  box=$(window_named "Pellorin" 60) || fail "no error box"
  visible "Quiveran PatchKit" >/dev/null && fail "the main window showed"
  expect_box_copy "$box" "Pellorin" "Invalid data type for 'workpath'."
  press_return_in "$box"
  ended "$run" 30 || fail "the program did not end"
  diff -r original "$install" >/dev/null || fail "the installation changed"
  check_glyphs Pellorin
  echo "end-to-end run passed ($mode)"
  exit 0
fi
main=$(window_named "Quiveran PatchKit" 60) || fail "the main window did not appear"
shot "$main" main-window.png
if [ "$mode" = second ]; then
  (cd "$kit" && exec setsid -w "$wine" "Z:${kit//\//\\}\\Pellorin.exe" </dev/null >"$work/second.log" 2>&1 9>&-) &
  second=$!
  box=$(window_named "Quiveran更新" 60) || fail "the second start showed no box"
  [ "$(visible "Quiveran PatchKit" | wc -l)" -eq 1 ] || fail "a second main window opened"
  expect_box_copy "$box" "Quiveran更新" "Quiveran更新程式已經在執行中，請使用已開啟的視窗完成更新。這次啟動未做任何變更。"
  press_return_in "$box"
  ended "$second" 30 || fail "the second start did not end"
  for _ in $(seq 50); do [ "$(probe foreground)" = "Quiveran PatchKit" ] && break; sleep 0.1; done
  [ "$(probe foreground)" = "Quiveran PatchKit" ] || fail "the first window is not in front: $(probe foreground)"
  diff -r original "$install" >/dev/null || fail "the second start changed the installation"
fi
if [ "$mode" = notgame ]; then
  # What a run would write there: the kit's loose files and plain folders.
  before=$(ls -A "$WINEPREFIX/drive_c")
  click_in "$main" 364 252
  box=$(window_named "請注意" 30) || fail "no box for a folder that is not the game's"
  expect_box_copy "$box" "請注意" "「C:\」不是Quiveran的安裝資料夾（其中沒有sollowen資料夾），未做任何變更。
請按「瀏覽 ...」選擇Quiveran的安裝資料夾後，再按確定。"
  press_return_in "$box"
  gone "請注意" 10 || fail "the box stayed"
  sleep 1
  window_named "Quiveran PatchKit" 1 >/dev/null || fail "the main window closed"
  visible "檔案正在更新中,請等待..." >/dev/null && fail "a run began"
  [ "$(ls -A "$WINEPREFIX/drive_c")" = "$before" ] || fail 'something was written into C:\'
  [ -e "$WINEPREFIX/drive_c/readme.txt" ] && fail 'the kit was copied into C:\'
  diff -r original "$install" >/dev/null || fail "the installation changed"
  # Cancel sits at (408, 240) and is 73 x 25 pixels.
  click_in "$main" 444 252
  ended "$run" 30 || fail "Cancel did not end the program"
  echo "end-to-end run passed ($mode)"
  exit 0
fi
if [ "$mode" = browse ]; then
  # The browse button sits at (400, 16) in the group box at (8, 168), 65 x 25 pixels.
  click_in "$main" 440 196
  chooser=$(window_named "選擇資料夾" 30) || fail "the folder chooser did not appear"
  # The tree (8, 80) opens with drive C: open: its first row is C:, and below it the folders
  # of the drive. Typing a name goes to the folder of that name; Right opens it, and Right
  # again goes to its first folder.
  click_in "$chooser" 60 90
  sleep 1  # the tree reads the drive's folders when it opens; keys before that find nothing
  xdotool type --delay 50 Games
  xdotool key --delay 200 Right Right
  sleep 0.5  # the folder's own folders are read as it opens
  shot "$chooser" folder-chooser.png
  # The chooser's OK sits at (152, 240), 65 x 25 pixels; the chooser closes.
  click_in "$chooser" 184 252
  gone "選擇資料夾" 10 || fail "the folder chooser did not close"
fi
# OK sits at (328, 240) and is 73 x 25 pixels.
click_in "$main" 364 252
box=$(window_named "Quiveran更新" 120) || fail "no completion box"
# The progress window stays up, with its last text, until the box is answered; the box is
# moved off it for the picture.
if [ -n "${PELLORIN_SHOTS:-}" ]; then
  xdotool windowmove --sync "$box" 0 600
  shot "$(window_named "檔案正在更新中,請等待..." 5)" progress-window.png
fi
expect_box_copy "$box" "Quiveran更新" "檔案更新完成!"
press_return_in "$box"
ended "$run" 30 || fail "the program did not end"

diff -r expected "$install" || fail "the installation differs from the Linux run's"
cmp expected/sollowen/data/items.rpq "$install/sollowen/data/items.rpq" || fail "the archive differs"
[ -e "$install/Pellorin.exe" ] && fail "the program copied itself into the installation"
if [ "$mode" = browse ]; then
  check_glyphs "Quiveran PatchKit" "選擇資料夾" "檔案正在更新中,請等待..." "Quiveran更新"
else
  check_glyphs "Quiveran PatchKit" "檔案正在更新中,請等待..." "Quiveran更新"
fi
echo "end-to-end run passed ($mode)"
