#!/bin/sh
# Builds the Debian package of a finished build and unpacks it for test_package: OUT/*.deb,
# OUT/root (the files as dpkg would install them) and OUT/control (its control files).
# Usage: make_package.sh CPACK_COMMAND BUILD_DIR OUT_DIR
set -eu
cpack=$1
build=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out/cpack" > "$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log" >&2
    exit 1
}
mv "$out"/cpack/*.deb "$out/"
rm -rf "$out/cpack"
deb=$(ls "$out"/*.deb)
dpkg-deb -x "$deb" "$out/root"
dpkg-deb -e "$deb" "$out/control"
echo "$deb"
