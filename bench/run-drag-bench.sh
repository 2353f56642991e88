#!/usr/bin/env bash
# Frame time of the capture editor while a region or a handle is dragged on a 3840x2160 desktop,
# at scale 1.0 and 2.0 (see bench/capture_drag_bench.cpp).
#
#   bench/run-drag-bench.sh [build dir]     (default: build)
#
# Builds what it needs in the build dir; prints the figures. Not part of the test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"

cmake --build "$build" --target capture_drag_bench >/dev/null
bench="$build/bin/capture_drag_bench"
[ -x "$bench" ] || { echo "capture_drag_bench was not built (PICTARRA_BENCH=ON?)" >&2; exit 1; }

status=0
for scale in 1 2; do
    echo "== 3840x2160, scale $scale"
    "$here/scripts/test-desktop.sh" --size 3840x2160x24 --scale "$scale" -- "$bench" || status=1
done
exit "$status"
