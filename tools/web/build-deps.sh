#!/usr/bin/env bash
# Builds SDL2, SDL2_mixer, SDL2_ttf (with FreeType) and SDL2_image as static libraries for
# WebAssembly with Debian's emscripten, from Debian's own source packages, into <dir>/prefix.
# Emscripten's own "ports" of these libraries would be downloaded from the internet; these are
# built from the same sources as the Windows release instead. Nothing is done when <dir>/prefix
# holds a finished build of the same versions.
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
packages=(libsdl2 libsdl2-mixer libsdl2-ttf libsdl2-image freetype)
# What a finished prefix was built from: raise the recipe number when the build options below
# change, so that an existing prefix is built anew.
recipe=1
stamp_text="recipe $recipe: ${packages[*]}; $(emcc --version | sed -n 1p)"

if [ -f "$prefix/.complete" ] && [ "$(cat "$prefix/.complete")" = "$stamp_text" ]; then
  echo "Web libraries: $prefix is up to date"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# A deb-src twin of each deb entry in Debian's sources, once.
src_list=/etc/apt/sources.list.d/zuno-vesk-12-deb-src.sources
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$src_list" >/dev/null
  $sudo apt-get update
fi

started=$(date +%s)
rm -rf "$dir/src" "$dir/work" "$prefix"
mkdir -p "$dir/src" "$dir/work" "$prefix"
(cd "$dir/src" && apt-get source --only-source "${packages[@]}" 2>&1 | grep -v '^dpkg-source: info' || true)
source_dir() {  # the unpacked tree of one source package: <name>-<version>
  local d
  d=$(find "$dir/src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1)
  if [ -z "$d" ]; then
    echo "build-deps: apt-get source $2 gave no $1-* tree in $dir/src" >&2
    exit 1
  fi
  echo "$d"
}

build() {  # name, source tree, CMake options...
  local name=$1 source=$2
  shift 2
  echo "== $name"
  # The libraries end up inside the .wasm: their licences go into the release beside it.
  mkdir -p "$prefix/licenses/$name"
  # Debian's copyright file also names the code the library carries inside (dr_mp3, stb_image).
  for f in "$source"/LICENSE* "$source"/COPYING* "$source"/docs/FTL.TXT; do
    if [ -f "$f" ]; then cp "$f" "$prefix/licenses/$name/"; fi
  done
  cp "$source/debian/copyright" "$prefix/licenses/$name/debian-copyright.txt"
  emcmake cmake -S "$source" -B "$dir/work/$name" -G "Unix Makefiles" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" \
    >"$dir/work/$name.configure.log" 2>&1 ||
    { tail -n 40 "$dir/work/$name.configure.log" >&2; exit 1; }
  cmake --build "$dir/work/$name" -j"$jobs" >"$dir/work/$name.build.log" 2>&1 ||
    { tail -n 40 "$dir/work/$name.build.log" >&2; exit 1; }
  cmake --install "$dir/work/$name" >/dev/null
}

build SDL2 "$(source_dir libsdl2 libsdl2)" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF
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
echo "Web libraries: built in $(( $(date +%s) - started )) s into $prefix"
exit
}
