# Debian's own source packages for the cross-built libraries, shared by tools/windows/build-deps.sh
# and tools/web/build-deps.sh (sourced by both).

# fetch_debian_sources <dir> <package>...: unpacks each package's source tree into <dir> with
# apt-get source, first adding a deb-src twin of each deb entry in Debian's sources (once).
fetch_debian_sources() {
  local into=$1 sudo=""
  shift
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  local src_list=/etc/apt/sources.list.d/zuno-vesk-12-deb-src.sources
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$src_list" >/dev/null
    $sudo apt-get update
  fi
  (cd "$into" && apt-get source --only-source "$@" 2>&1 | grep -v '^dpkg-source: info' || true)
}

# debian_source_tree <dir> <package>: the unpacked tree <package>-<version> in <dir>; ends the
# script when there is none.
debian_source_tree() {
  local d
  d=$(find "$1" -mindepth 1 -maxdepth 1 -type d -name "$2-[0-9]*" | head -n 1)
  if [ -z "$d" ]; then
    echo "build-deps: apt-get source $2 gave no $2-* tree in $1" >&2
    exit 1
  fi
  echo "$d"
}
