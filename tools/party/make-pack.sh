#!/usr/bin/env bash
# Makes the party pack, what a party's organisers receive, as one folder and its zip named as
# parties ask for entries (group_title): zuno_zuno-vesk-12/ and zuno_zuno-vesk-12.zip, holding
#   zuno-vesk-12-windows/     the Windows release, to run on the party machine
#   zuno_zuno-vesk-12.mp4     the party video: 1920x1080, 30 fps, H.264 Main, AAC (zuno-capture --party)
#   zuno_zuno-vesk-12.txt     the info file (docs/credits.txt, CR LF line ends for Notepad)
#   screenshots/              the gallery and one full-size picture for the party's slides
#
#   tools/party/make-pack.sh <linux-build-dir> <windows-zip> <out-dir> [from-beat to-beat]
#
# The video is the whole show unless a beat range is given (for a quick look at the pack).
# Read whole before it runs, so that editing the file meanwhile cannot change a running build.
{
set -euo pipefail

if [ $# -ne 3 ] && [ $# -ne 5 ]; then
  echo "usage: $0 <linux-build-dir> <windows-zip> <out-dir> [from-beat to-beat]" >&2
  exit 2
fi
source="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
windows_zip="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
mkdir -p "$3"
out="$(cd "$3" && pwd)"
range=()
if [ $# -eq 5 ]; then range=(--from "$4" --to "$5"); fi
capture="$build/tools/capture/zuno-capture"
name=zuno_zuno-vesk-12

t0=$(date +%s)
work="$out/.$name.part"
rm -rf "$work"
mkdir -p "$work/$name/screenshots"
(cd "$work/$name" && cmake -E tar xf "$windows_zip")
# The capture reads data/ below the directory it starts in: the source tree's.
cd "$source"
"$capture" --mp4 "$work/$name/$name.mp4" --party "${range[@]}" --quiet
sed 's/$/\r/' docs/credits.txt > "$work/$name/$name.txt"
cp docs/gallery/*.jpg "$work/$name/screenshots/"
"$capture" --still 100 --out "$work/$name/screenshots/$name-1920x1080.png" --quiet
(cd "$work" && cmake -E tar cf "$name.zip" --format=zip "$name")
rm -rf "${out:?}/$name" "$out/$name.zip"
mv "$work/$name" "$work/$name.zip" "$out/"
rmdir "$work"
t1=$(date +%s)
echo "Party pack: $out/$name/ and $out/$name.zip ($((t1 - t0)) s)"
exit
}
