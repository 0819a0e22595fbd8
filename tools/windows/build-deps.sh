#!/usr/bin/env bash
# Builds SDL2, SDL2_mixer, SDL2_ttf (with FreeType) and SDL2_image as static libraries for
# 64-bit Windows (x86_64-w64-mingw32) from Debian's own source packages, into <dir>/prefix.
# Debian ships no MinGW builds of them, but apt can fetch their sources once a deb-src entry
# exists. Nothing is done when <dir>/prefix holds a finished build of the same versions.
#
#   tools/windows/build-deps.sh <dir> [jobs]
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
toolchain="$here/mingw-w64-x86_64.cmake"
# shellcheck source=tools/debian-sources.sh
source "$here/../debian-sources.sh"
packages=(libsdl2 libsdl2-mixer libsdl2-ttf libsdl2-image freetype)
# What a finished prefix was built from: raise the recipe number when the build options below
# change, so that an existing prefix is built anew.
recipe=1
stamp_text="recipe $recipe: ${packages[*]}; toolchain $(sha256sum "$toolchain" | cut -d' ' -f1)"

if [ -f "$prefix/.complete" ] && [ "$(cat "$prefix/.complete")" = "$stamp_text" ]; then
  echo "Windows libraries: $prefix is up to date"
  exit 0
fi

started=$(date +%s)
rm -rf "$dir/src" "$dir/work" "$prefix"
mkdir -p "$dir/src" "$dir/work" "$prefix"
fetch_debian_sources "$dir/src" "${packages[@]}"
source_dir() { debian_source_tree "$dir/src" "$1"; }

build() {  # name, source tree, CMake options...
  local name=$1 source=$2
  shift 2
  echo "== $name"
  # The libraries end up inside the .exe: their licences go into the release beside it.
  mkdir -p "$prefix/licenses/$name"
  # Debian's copyright file also names the code the library carries inside (dr_mp3, stb_image).
  for f in "$source"/LICENSE* "$source"/COPYING* "$source"/docs/FTL.TXT; do
    if [ -f "$f" ]; then cp "$f" "$prefix/licenses/$name/"; fi
  done
  cp "$source/debian/copyright" "$prefix/licenses/$name/debian-copyright.txt"
  cmake -S "$source" -B "$dir/work/$name" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DZUNO_WINDOWS_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$dir/work/$name.configure.log" 2>&1 ||
    { tail -n 40 "$dir/work/$name.configure.log" >&2; exit 1; }
  cmake --build "$dir/work/$name" -j"$jobs" >"$dir/work/$name.build.log" 2>&1 ||
    { tail -n 40 "$dir/work/$name.build.log" >&2; exit 1; }
  cmake --install "$dir/work/$name" >/dev/null
}

build SDL2 "$(source_dir libsdl2 libsdl2)" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
build freetype "$(source_dir freetype freetype)" \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build SDL2_mixer "$(source_dir libsdl2-mixer libsdl2-mixer)" \
  -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF
build SDL2_ttf "$(source_dir libsdl2-ttf libsdl2-ttf)" \
  -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
build SDL2_image "$(source_dir libsdl2-image libsdl2-image)" \
  -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF

rm -rf "$dir/work"
echo "$stamp_text" >"$prefix/.complete"
echo "Windows libraries: built in $(( $(date +%s) - started )) s into $prefix"
exit
}
