#!/usr/bin/env bash
# Installs what building, running and testing the intro needs on Debian 12.
set -euo pipefail
packages=(
  g++ cmake make pkg-config
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0 libx11-dev
  libgtest-dev
  xvfb xauth xdotool dpkg-dev
  help2man man-db lintian ffmpeg
)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${packages[@]}"
