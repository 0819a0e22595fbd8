#!/usr/bin/env bash
# The whole run under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, on the
# fake 60 fps clock, with the resident memory sampled every second of the clock.
#   bash tools/soak/run.sh [build-dir] [frames]
# Takes long: about 13,000 frames of 1080p on software GL (tens of minutes). Not part of ctest.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-asan}
frames=${2:-}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" > /dev/null
cmake --build "$build" -j2 --target zuno-soak zuno-keep-libraries
export SDL_AUDIODRIVER=dummy
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0
export LSAN_OPTIONS=suppressions=$PWD/tools/soak/lsan.supp:print_suppressions=0
LD_PRELOAD=$PWD/$build/tools/soak/libzuno-keep-libraries.so "$build/tools/soak/zuno-soak" $frames
