#!/usr/bin/env bash
# Builds Debian's qt6-base source for Windows as static libraries (Core, Gui, Widgets and the
# Windows platform plugin), with the host's moc and rcc, into a cache folder outside the
# checkout keyed by the Qt version, these flags and the toolchain file (x86-64 by default).
# Reused when present; prints its prefix. Needs the packages of scripts/install-deps.sh, which
# runs it for i686. CMAKE_BUILD_PARALLEL_LEVEL, when set, bounds the build's jobs.
#   scripts/build-qt-mingw.sh [TOOLCHAIN_FILE]          builds it when missing
#   scripts/build-qt-mingw.sh --path [TOOLCHAIN_FILE]   only prints where it is, built or not
#                                                       (a configure asks this)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
path_only=false
if [ "${1:-}" = --path ]; then
  path_only=true
  shift
fi
toolchain=$(realpath "${1:-cmake/mingw-x86_64.cmake}")
. scripts/windows-cache.sh

# Small: every function and datum in its own section, so that the program's link keeps only
# what it reaches. The 32-bit build unwinds by tables (DWARF), a sixth of the program, and Qt
# builds its Gui, Widgets and platform code without exceptions: tables there would only carry an
# exception out of an event handler through Qt's frames, which Qt does not support and the
# program never asks for (its handlers catch what a run raises), so they go. Core, built with
# exceptions, keeps its own; the 64-bit build's tables are the system's unwinding (SEH) and stay.
compile_flags="-ffunction-sections -fdata-sections"
# Regular expressions cannot be left out (the configuration insists on PCRE2), but the few that
# Qt's types carry need no compiler of expressions to machine code.
c_flags="$compile_flags -DPCRE2_DISABLE_JIT"
if grep -q i686 "$toolchain"; then
  compile_flags+=" -fno-asynchronous-unwind-tables"
  c_flags+=" -fno-asynchronous-unwind-tables"
fi

flags=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_vulkan=OFF
  # Debian's source has no wintab folder; the Windows platform plugin does not build without OpenGL.
  -DFEATURE_tabletevent=OFF -DFEATURE_opengl=ON
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_libpng=OFF -DFEATURE_system_jpeg=OFF
  # -Os throughout (the patching code is the program's own, not Qt's).
  -DFEATURE_optimize_size=ON "-DCMAKE_C_FLAGS=$c_flags" "-DCMAKE_CXX_FLAGS=$compile_flags"
  # The program reads PNG and BMP (built into QtGui) and draws with GDI and DirectWrite; static
  # plugins and the readers Qt links whether used or not stay out. The DirectWrite font database
  # (an option the program never takes) is built only with Direct2D, and goes with it.
  -DFEATURE_direct2d=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
  -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF -DFEATURE_movie=OFF
  -DFEATURE_directwrite3=OFF -DFEATURE_freetype=OFF -DFEATURE_mimetype_database=OFF
  -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF -DFEATURE_textodfwriter=OFF
  -DFEATURE_pdf=OFF -DFEATURE_sessionmanager=OFF -DFEATURE_systemtrayicon=OFF
  # Widgets the three windows and their message boxes never show (the input dialog stays: the
  # Windows style's private header includes it whatever the features).
  -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF -DFEATURE_dial=OFF -DFEATURE_lcdnumber=OFF
  -DFEATURE_mdiarea=OFF -DFEATURE_dockwidget=OFF -DFEATURE_splashscreen=OFF -DFEATURE_toolbox=OFF
  -DFEATURE_wizard=OFF -DFEATURE_keysequenceedit=OFF -DFEATURE_columnview=OFF
  -DFEATURE_tablewidget=OFF -DFEATURE_listwidget=OFF -DFEATURE_treewidget=OFF
  -DFEATURE_fontcombobox=OFF -DFEATURE_fontdialog=OFF -DFEATURE_colordialog=OFF
  -DFEATURE_errormessage=OFF -DFEATURE_progressdialog=OFF
  -DFEATURE_filedialog=OFF -DFEATURE_commandlinkbutton=OFF -DFEATURE_syntaxhighlighter=OFF
  -DFEATURE_textbrowser=OFF -DFEATURE_undoview=OFF -DFEATURE_undogroup=OFF -DFEATURE_undostack=OFF
  -DFEATURE_undocommand=OFF
  # More of the same: the styles and style sheets the program never sets, graphics scenes,
  # gestures, the models, widgets and bars of other programs, the calendars besides the
  # Gregorian, XML and MIME types. (Dragging, tab bars, table views and the file system model
  # stay: Qt's own sources do not build without them.)
  -DFEATURE_style_fusion=OFF -DFEATURE_style_stylesheet=OFF -DFEATURE_cssparser=OFF
  -DFEATURE_effects=OFF -DFEATURE_graphicsview=OFF -DFEATURE_graphicseffect=OFF
  -DFEATURE_gestures=OFF -DFEATURE_scroller=OFF -DFEATURE_whatsthis=OFF -DFEATURE_statustip=OFF
  -DFEATURE_sizegrip=OFF -DFEATURE_rubberband=OFF -DFEATURE_statusbar=OFF -DFEATURE_splitter=OFF
  -DFEATURE_formlayout=OFF -DFEATURE_datawidgetmapper=OFF -DFEATURE_completer=OFF
  -DFEATURE_fscompleter=OFF -DFEATURE_progressbar=OFF -DFEATURE_proxymodel=OFF
  -DFEATURE_stringlistmodel=OFF -DFEATURE_picture=OFF -DFEATURE_desktopservices=OFF
  -DFEATURE_image_heuristic_mask=OFF -DFEATURE_image_text=OFF -DFEATURE_hijricalendar=OFF
  -DFEATURE_jalalicalendar=OFF -DFEATURE_islamiccivilcalendar=OFF -DFEATURE_datetimeparser=OFF
  -DFEATURE_xmlstream=OFF -DFEATURE_xmlstreamreader=OFF -DFEATURE_xmlstreamwriter=OFF
  -DFEATURE_mimetype=OFF -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF
  -DFEATURE_process=OFF -DFEATURE_commandlineparser=OFF -DFEATURE_sha3_fast=OFF
  -DFEATURE_testlib=OFF
)
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
key=$(printf '%s\n' "$version" "${flags[@]}" | cat - "$toolchain" | sha256sum | cut -c1-12)
prefix=$pellorin_cache/qt6-mingw-${version//[^A-Za-z0-9.]/_}-$key
if $path_only || [ -f "$prefix/.pellorin-built" ]; then
  echo "$prefix"
  exit 0
fi

source_dir=$("$root/scripts/debian-source.sh" qt6-base "$pellorin_cache/sources")
build=$pellorin_cache/build/qt6-mingw-$key
rm -rf "$build" "$prefix"
mkdir -p "$pellorin_cache/build"
echo "building the static Qt for Windows ($(basename "$toolchain" .cmake)) into $prefix (once per machine)" >&2
start=$SECONDS
cmake -S "$source_dir" -B "$build" -G Ninja -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${flags[@]}" >"$pellorin_cache/build/qt6-mingw-$key.configure.log" 2>&1 || {
  tail -n 40 "$pellorin_cache/build/qt6-mingw-$key.configure.log" >&2; exit 1; }
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >"$pellorin_cache/build/qt6-mingw-$key.build.log" 2>&1 || {
  tail -n 40 "$pellorin_cache/build/qt6-mingw-$key.build.log" >&2; exit 1; }
cmake --install "$build" >/dev/null
rm -rf "$build"
echo "static Qt for Windows built in $((SECONDS - start)) s" >&2
touch "$prefix/.pellorin-built"
echo "$prefix"
