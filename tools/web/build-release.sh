#!/usr/bin/env bash
# Builds the browser release from this source tree on Debian with emscripten: the libraries
# (build-deps.sh, skipped once built), then the WebAssembly, the folder zuno-vesk-12-web/ and
# zuno-vesk-12-web.zip.
#
#   tools/web/build-release.sh <dir> [jobs] [linux-build-dir]
#
# <dir>/deps holds the libraries, <dir>/build the browser build; the page's icon is made from the
# logo by a Linux build (the given one, else <dir>/host, configured here); the release ends up as
# <dir>/zuno-vesk-12-web/ and <dir>/zuno-vesk-12-web.zip. Prints how long each part took.
# Read whole before it runs, so that editing the file meanwhile cannot change a running build.
{
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 <dir> [jobs]" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
source="$(cd "$here/../.." && pwd)"
mkdir -p "$1"
dir="$(cd "$1" && pwd)"
jobs="${2:-$(nproc)}"
host="${3:-$dir/host}"
# shellcheck source=tools/web/emscripten-env.sh
source "$here/emscripten-env.sh"

t0=$(date +%s)
bash "$here/build-deps.sh" "$dir/deps" "$jobs"
t1=$(date +%s)
bash "$source/tools/logo/make-ico.sh" "$host" "$dir/zuno-vesk-12.ico" "$jobs"
emcmake cmake -S "$source" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$dir/deps/prefix" -DZUNO_WEB_PREFIX="$dir/deps/prefix" \
  -DZUNO_ICON="$dir/zuno-vesk-12.ico" >/dev/null
cmake --build "$dir/build" -j"$jobs"
rm -rf "$dir/zuno-vesk-12-web" "$dir/zuno-vesk-12-web.zip"
cmake --install "$dir/build" --prefix "$dir/zuno-vesk-12-web" >/dev/null
(cd "$dir/build" && cpack -G ZIP -B "$dir/build/package" >/dev/null)
cp "$dir/build/package/zuno-vesk-12-web.zip" "$dir/zuno-vesk-12-web.zip"
t2=$(date +%s)
echo "Browser release: $dir/zuno-vesk-12-web.zip (libraries $((t1 - t0)) s, program and zip $((t2 - t1)) s)"
exit
}
