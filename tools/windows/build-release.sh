#!/usr/bin/env bash
# Cross-builds the Windows release from this source tree on Debian: the static libraries
# (build-deps.sh, skipped once built), then zuno-vesk-12.exe and zuno-vesk-12-windows.zip.
#
#   tools/windows/build-release.sh <dir> [jobs] [linux-build-dir]
#
# <dir>/deps holds the libraries, <dir>/build the Windows build; the .exe's icon is made from the
# logo by a Linux build (the given one, else <dir>/host, configured here); the zip ends up as
# <dir>/zuno-vesk-12-windows.zip. Prints how long each part took.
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

t0=$(date +%s)
bash "$here/build-deps.sh" "$dir/deps" "$jobs"
t1=$(date +%s)
bash "$source/tools/logo/make-ico.sh" "$host" "$dir/zuno-vesk-12.ico" "$jobs"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$source" -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
  -DZUNO_WINDOWS_PREFIX="$dir/deps/prefix" -DZUNO_ICON="$dir/zuno-vesk-12.ico" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$dir/build" -j"$jobs"
(cd "$dir/build" && cpack -G ZIP -B "$dir/build/package" >/dev/null)
cp "$dir/build/package/zuno-vesk-12-windows.zip" "$dir/zuno-vesk-12-windows.zip"
t2=$(date +%s)
echo "Windows release: $dir/zuno-vesk-12-windows.zip (libraries $((t1 - t0)) s, program and zip $((t2 - t1)) s)"
exit
}
