#!/usr/bin/env bash
# The Wayland grab (Screenshot portal) beside grim, on the headless Wayland test desktop at
# 1920x1080 and 3840x2160. The desktop shows a picture of noise, the worst case for PNG.
#
#   bench/run-wayland-grab-bench.sh [build dir] [repetitions]     (defaults: build, 5)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
repetitions="${2:-5}"
cmake --build "$build" --target portal_grab_bench >/dev/null

for size in 1920x1080 3840x2160; do
    echo "== $size"
    bash "$here/scripts/test-desktop.sh" --wayland --size "$size" -- bash -c '
        convert -size "$1" xc:gray +noise Random "$TMPDIR/noise.png"
        swaymsg -q output HEADLESS-1 bg "$TMPDIR/noise.png" stretch
        sleep 1
        "$2" --benchmark_repetitions="$3" --benchmark_report_aggregates_only=true
    ' _ "$size" "$build/bin/portal_grab_bench" "$repetitions"
done
