#!/usr/bin/env bash
# Whole-program benchmarks on a throw-away desktop: capture shortcut -> cover shown and painted
# (first capture after start and prewarmed), and resident memory, at 1920x1080 and 3840x2160.
#
#   bench/run-e2e-bench.sh [build dir] [runs]     (defaults: build, 20)
#
# Builds what it needs in the build dir; prints the figures. Not part of the test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
runs="${2:-20}"

cmake --build "$build" --target pictarra e2e_shortcut_bench >/dev/null
bench="$build/bin/e2e_shortcut_bench"
pictarra="$build/bin/pictarra"
[ -x "$bench" ] || { echo "e2e_shortcut_bench was not built (PICTARRA_BENCH=ON?)" >&2; exit 1; }

status=0
for size in 1920x1080x24 3840x2160x24; do
    echo "== $size"
    "$here/scripts/test-desktop.sh" --size "$size" -- "$bench" "$pictarra" "$runs" || status=1
done
exit "$status"
