#!/usr/bin/env bash
# Makes zuno-vesk-12.ico, the logo's icon at the sizes Windows and browsers use (16 to 256
# pixels), from the icons a Linux build makes (target zuno-icons), with icoutils' icotool. The
# Windows release puts it in the .exe's resources, the browser release beside its page.
#
#   tools/logo/make-ico.sh <linux-build-dir> <out.ico> [jobs]
#
# A <linux-build-dir> that is not yet configured is configured here without the tests.
{
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <linux-build-dir> <out.ico> [jobs]" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
source="$(cd "$here/../.." && pwd)"
host="$1"
out="$2"
jobs="${3:-$(nproc)}"
if ! command -v icotool >/dev/null; then
  echo "$0: icotool not found (Debian package icoutils; tools/install-deps.sh installs it)" >&2
  exit 1
fi
if [ ! -f "$host/CMakeCache.txt" ]; then
  cmake -S "$source" -B "$host" -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$host" --target zuno-icons -j"$jobs" >/dev/null
mkdir -p "$(dirname "$out")"
icon() { echo "$host/icons/$1x$1/zuno-vesk-12.png"; }
# The largest as PNG inside the icon, as Windows Vista and later read it: a quarter of the size.
icotool -c -o "$out.part" "$(icon 16)" "$(icon 32)" "$(icon 48)" "$(icon 64)" -r "$(icon 256)"
mv "$out.part" "$out"
exit
}
