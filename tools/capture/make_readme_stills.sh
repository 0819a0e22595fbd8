#!/bin/sh
# Makes docs/stills.png, the README's strip of stills: boot screen, title card, logo reveal,
# flash, landscape and ball, each 480x270, in a 3 x 2 grid.
# Usage (from the source tree): tools/capture/make_readme_stills.sh BUILD_DIR
set -eu
build=${1:?usage: make_readme_stills.sh BUILD_DIR}
capture="$build/tools/capture/zuno-capture"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# beat: what the picture shows
for beat in 3.2 22.0 54.0 56.56 70.0 245.0; do
    "$capture" --still "$beat" --shrink 4 --out "$work/still_$beat.png" --quiet
done

mkdir -p docs
ffmpeg -hide_banner -loglevel error -y \
    -i "$work/still_3.2.png" -i "$work/still_22.0.png" -i "$work/still_54.0.png" \
    -i "$work/still_56.56.png" -i "$work/still_70.0.png" -i "$work/still_245.0.png" \
    -filter_complex "xstack=inputs=6:layout=0_0|w0_0|w0+w1_0|0_h0|w0_h0|w0+w1_h0" \
    -frames:v 1 -pred mixed -compression_level 9 docs/stills.png
ls -l docs/stills.png
