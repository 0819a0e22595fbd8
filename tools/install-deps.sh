#!/usr/bin/env bash
# Installs what building, running and testing the intro needs on Debian 12.
set -euo pipefail
packages=(
  g++ cmake make pkg-config
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0 libx11-dev
  libgtest-dev libcli11-dev zlib1g-dev
  xvfb xauth xdotool dpkg-dev
  help2man man-db lintian ffmpeg
  # The Windows release: cross compiler (its libraries are built from Debian's sources by
  # tools/windows/build-deps.sh, which needs dpkg-dev and xz-utils) and wine for its tests.
  g++-mingw-w64-x86-64 wine64 xz-utils
  # The icon of the .exe and of the page (icotool), and the tests reading the .exe's resources.
  icoutils
  # The browser release: emscripten (its libraries are built from Debian's sources by
  # tools/web/build-deps.sh) and, for its tests, Chromium driven through its DevTools pipe.
  emscripten chromium nlohmann-json3-dev
)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${packages[@]}"
