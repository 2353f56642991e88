#!/usr/bin/env bash
# `pictarra --capture` -> cover painted on the headless Wayland test desktop at 1920x1080 and
# 3840x2160, beside grim of the same output (the floor) and the portal's bare round trip; the
# desktop shows a picture of noise, the worst case for PNG. Then the program's own part of the
# grab (reading the portal's PNG and cutting the monitor out) from portal_grab_bench.
#
#   bench/run-wayland-capture-bench.sh [build dir] [repetitions]     (defaults: build, 5)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
repetitions="${2:-5}"
cmake --build "$build" --target pictarra portal_grab_bench >/dev/null

for size in 1920x1080 3840x2160; do
    echo "== $size"
    bash "$here/scripts/test-desktop.sh" --wayland --size "$size" -- bash -c '
        set -e
        convert -size "$1" xc:gray +noise Random "$TMPDIR/noise.png"
        swaymsg -q output HEADLESS-1 bg "$TMPDIR/noise.png" stretch
        sleep 1
        /usr/bin/python3 "$2/bench/wayland_capture_timing.py" "$3/bin/pictarra" HEADLESS-1 "$4"
        "$3/bin/portal_grab_bench" --benchmark_filter=readPortalPicture \
            --benchmark_repetitions="$4" --benchmark_report_aggregates_only=true
    ' _ "$size" "$here" "$build" "$repetitions"
done
