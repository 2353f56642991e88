#!/usr/bin/env bash
# The animated background's CPU and memory figures on a throw-away desktop with software OpenGL:
# first in a stand-in window (background_bench), then in the real program's home window, tray
# to shown to hidden (home-window-figures.sh). Each both ways: drawn on the CPU (what the program
# does where OpenGL is a software rasteriser) and with OpenGL (PICTARRA_BACKGROUND_OPENGL=1).
#
#   bench/run-background-bench.sh [build dir] [shown seconds] [hidden seconds]
#
# Builds what it needs in the build dir; prints the figures. Not part of the test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
shown="${2:-25}"
hidden="${3:-10}"

cmake --build "$build" --target background_bench pictarra pictarra_assets >/dev/null
bench="$build/bin/background_bench"
[ -x "$bench" ] || { echo "background_bench was not built (PICTARRA_BENCH=ON?)" >&2; exit 1; }

echo "== as the program chooses (on the CPU where OpenGL is a software rasteriser)"
"$here/scripts/test-desktop.sh" -- "$bench" "$shown" "$hidden"
echo "== OpenGL (PICTARRA_BACKGROUND_OPENGL=1: software rasteriser unless the machine has a GPU)"
PICTARRA_BACKGROUND_OPENGL=1 "$here/scripts/test-desktop.sh" -- "$bench" "$shown" "$hidden"
echo "== without the shader (PICTARRA_NO_OPENGL=1: the still gradient)"
PICTARRA_NO_OPENGL=1 "$here/scripts/test-desktop.sh" -- "$bench" "$shown" "$hidden"
echo "== the program's home window, as the program chooses (shown 30 s)"
"$here/scripts/test-desktop.sh" -- "$here/bench/home-window-figures.sh" "$build/bin/pictarra" 30 "$hidden"
echo "== the program's home window, OpenGL (shown 30 s)"
PICTARRA_BACKGROUND_OPENGL=1 "$here/scripts/test-desktop.sh" -- \
    "$here/bench/home-window-figures.sh" "$build/bin/pictarra" 30 "$hidden"
