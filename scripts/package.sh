#!/usr/bin/env bash
# Builds the Debian package: dist/pictarra_<version>_<arch>.deb, from the build in build/.
# Only the programs, their data and the manual pages are built for it, not the tests.
#
# Usage: scripts/package.sh [OUTPUT_DIR]
#   PICTARRA_BUILD_DIR  another build folder (default build/)
#   PICTARRA_NO_SETUP=1 skip installing the build dependencies (they are there already)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PICTARRA_BUILD_DIR:-$here/build}"
out="${1:-$here/dist}"

[ "${PICTARRA_NO_SETUP:-}" = 1 ] || "$here/scripts/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target pictarra pictarra-record pictarra_assets pictarra_man_pages

mkdir -p "$out"
staging="$(mktemp -d "$out/.cpack.XXXXXX")"
trap 'rm -rf "$staging"' EXIT
(cd "$build" && cpack -G DEB -B "$staging" >/dev/null)
for deb in "$staging"/*.deb; do
    mv -f "$deb" "$out/"
    echo "$out/$(basename "$deb")"
done
