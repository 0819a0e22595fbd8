# What Debian's emscripten needs in the environment (sourced by the other scripts here): its
# JavaScript tools load acorn and friends from Debian's node modules, and it runs python3.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
export EMSDK_PYTHON="${EMSDK_PYTHON:-/usr/bin/python3}"
if ! command -v emcc >/dev/null; then
  echo "emcc not found: install Debian's emscripten package (tools/install-deps.sh)" >&2
  exit 1
fi
