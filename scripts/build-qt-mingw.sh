#!/usr/bin/env bash
# Builds Debian's qt6-base source for Windows as static libraries (Core, Gui, Widgets and the
# Windows platform plugin), with the host's moc and rcc, into a cache folder outside the
# checkout keyed by the Qt version, these flags and the toolchain file (x86-64 by default).
# Reused when present; prints its prefix. Needs the packages of scripts/install-deps.sh.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, bounds the build's jobs.
#   scripts/build-qt-mingw.sh [TOOLCHAIN_FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
toolchain=$(realpath "${1:-cmake/mingw-x86_64.cmake}")
. scripts/windows-cache.sh

flags=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_vulkan=OFF
  # Debian's source has no wintab folder; the Windows platform plugin does not build without OpenGL.
  -DFEATURE_tabletevent=OFF -DFEATURE_opengl=ON
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_libpng=OFF -DFEATURE_system_jpeg=OFF
)
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
key=$(printf '%s\n' "$version" "${flags[@]}" | cat - "$toolchain" | sha256sum | cut -c1-12)
prefix=$pellorin_cache/qt6-mingw-${version//[^A-Za-z0-9.]/_}-$key
if [ -f "$prefix/.pellorin-built" ]; then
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
