#!/usr/bin/env bash
# Builds SDL2, SDL2_mixer, SDL2_ttf (with FreeType and HarfBuzz) and SDL2_image as static libraries for
# WebAssembly with Debian's emscripten, from Debian's own source packages, into <dir>/prefix.
# Emscripten's own "ports" of these libraries would be downloaded from the internet; these are
# built from the same sources as the Windows release instead, with HarfBuzz (from Debian's
# sources too) shaping SDL2_ttf's text as Debian's own SDL2_ttf does. A library already built in
# <dir>/prefix from the same source and options is not built again.
#
#   tools/web/build-deps.sh <dir> [jobs]
# Read whole before it runs, so that editing the file meanwhile cannot change a running build.
{
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 <dir> [jobs]" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$1"
dir="$(cd "$1" && pwd)"
jobs="${2:-2}"
prefix="$dir/prefix"
# shellcheck source=tools/web/emscripten-env.sh
source "$here/emscripten-env.sh"
# shellcheck source=tools/debian-sources.sh
source "$here/../debian-sources.sh"
packages=(libsdl2 libsdl2-mixer libsdl2-ttf libsdl2-image freetype harfbuzz)
emcc_version="$(emcc --version | sed -n 1p)"

started=$(date +%s)
mkdir -p "$dir/src" "$dir/work" "$prefix"
# Each library is built once and stamped in $prefix/.built-<name> with what it was built from:
# its source tree, its options, emscripten's version and the stamps of the libraries it uses. A
# library whose stamp differs is built anew, and so is every library that uses it.
missing=()
for package in "${packages[@]}"; do
  if [ -z "$(find "$dir/src" -mindepth 1 -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)" ]; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then fetch_debian_sources "$dir/src" "${missing[@]}"; fi
source_dir() { debian_source_tree "$dir/src" "$1"; }  # the unpacked tree of one source package

declare -A stamp
build() {  # name, source package, libraries it uses (space separated), CMake options...
  local name=$1 source uses=$3
  source="$(source_dir "$2")"
  shift 3
  local text="$(basename "$source"); $*; $emcc_version" used
  for used in $uses; do text="$text; $used: ${stamp[$used]}"; done
  stamp[$name]="$text"
  if [ -f "$prefix/.built-$name" ] && [ "$(cat "$prefix/.built-$name")" = "$text" ]; then
    echo "== $name: up to date"
    return
  fi
  echo "== $name"
  rm -f "$prefix/.built-$name"
  # The libraries end up inside the .wasm: their licences go into the release beside it.
  rm -rf "$prefix/licenses/$name"
  mkdir -p "$prefix/licenses/$name"
  # Debian's copyright file also names the code the library carries inside (dr_mp3, stb_image).
  for f in "$source"/LICENSE* "$source"/COPYING* "$source"/docs/FTL.TXT; do
    if [ -f "$f" ]; then cp "$f" "$prefix/licenses/$name/"; fi
  done
  cp "$source/debian/copyright" "$prefix/licenses/$name/debian-copyright.txt"
  rm -rf "$dir/work/$name"
  emcmake cmake -S "$source" -B "$dir/work/$name" -G "Unix Makefiles" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" \
    >"$dir/work/$name.configure.log" 2>&1 ||
    { tail -n 40 "$dir/work/$name.configure.log" >&2; exit 1; }
  cmake --build "$dir/work/$name" -j"$jobs" >"$dir/work/$name.build.log" 2>&1 ||
    { tail -n 40 "$dir/work/$name.build.log" >&2; exit 1; }
  cmake --install "$dir/work/$name" >/dev/null
  rm -rf "$dir/work/$name"
  echo "$text" >"$prefix/.built-$name"
}

build SDL2 libsdl2 "" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF
# FreeType as Debian builds it: without HarfBuzz (its auto-hinter's use of it).
build freetype freetype "" \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# HarfBuzz with FreeType, as Debian's SDL2_ttf uses it: text is shaped (kerning, glyph positions)
# as in the Linux build, so the scrollers' letters stand where they stand there.
# No threads in this WebAssembly (objects built for them would not link into it). HarfBuzz's own
# CMake package file names include directories that do not exist: SDL2_ttf's package finds it
# with the module SDL2_ttf ships for that (Findharfbuzz.cmake) instead.
build harfbuzz harfbuzz "freetype" \
  -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Threads=ON
rm -rf "$prefix/lib/cmake/harfbuzz"
build SDL2_mixer libsdl2-mixer "SDL2" \
  -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF
build SDL2_ttf libsdl2-ttf "SDL2 freetype harfbuzz" \
  -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF
cp "$(source_dir libsdl2-ttf)/cmake/Findharfbuzz.cmake" "$prefix/lib/cmake/SDL2_ttf/"
build SDL2_image libsdl2-image "SDL2" \
  -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF

echo "Web libraries: $prefix ready in $(( $(date +%s) - started )) s"
exit
}
