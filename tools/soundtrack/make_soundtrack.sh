#!/bin/sh
# Regenerates data/sunrise.mp3: builds the generator, renders the score to WAV and encodes it.
# Needs a C++20 compiler, CMake and lame. Run from anywhere.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-soundtrack"
wav="$build/sunrise.wav"

cmake -S "$root/tools/soundtrack" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2
"$build/zuno-soundtrack" "$wav"
# VBR around 190 kbit/s; the encoder writes its delay and padding into the header, and the
# decoder trims them, so sample 0 of the WAV is sample 0 of the decoded stream.
lame --quiet -V 2 -q 2 --noreplaygain --tt "Sunrise" --ta "ZUNO-VESK-12" "$wav" "$root/data/sunrise.mp3"
echo "wrote $root/data/sunrise.mp3"
