#!/bin/sh
# Makes the README's gallery, docs/gallery/*.jpg: six 960x540 stills of the piece's best moments,
# rendered by zuno-capture (the real scenes and tape pass on its fake 60 fps clock).
# Usage (from the source tree): tools/capture/make_gallery.sh BUILD_DIR
# Needs ffmpeg. Runs without a display (SDL's offscreen driver) when there is none.
set -eu
build=${1:?usage: make_gallery.sh BUILD_DIR}
capture="$build/tools/capture/zuno-capture"
out=docs/gallery
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# name, beat, shrink, crop (width:height:x:y of the full picture, or "-"): what it shows
still() {
    "$capture" --still "$2" --shrink "$3" --out "$work/$1.png" --quiet
    filter=null
    if [ "$4" != - ]; then filter="crop=$4"; fi
    ffmpeg -hide_banner -loglevel error -y -i "$work/$1.png" -vf "$filter" -q:v 3 "$out/$1.jpg"
}
# A viewer's stills: each a full picture or a 1:1 crop, none mostly black or flat.
rm -f "$out"/*.jpg
still 1-tape-locking-on   8.4   2 -                 # blue screen, "PLAY >", tracking star settling
still 2-title-card        22.0  1 960:540:240:213   # the title cards at full size, after the distortion
still 3-landscape-arrives 57.2  2 -                 # the landscape's first frame, just after the flash
still 4-logo-on-the-beat  120.0 1 960:540:480:0     # the logo big, its outline lit by a pulse, a scroller
still 5-pulse             100.0 2 -                 # the floor at the peak of a pulse, both scrollers
still 6-ball-over-logo    245.0 2 -                 # the ball passing in front of the logo
ls -l "$out"
