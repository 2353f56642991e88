#!/usr/bin/env bash
# Configures and builds Pictarra (Release with debug info).
#
#   scripts/build.sh [cmake options...]              the delivered program into build/
#   scripts/build.sh --recording [cmake options...]  the program with screen recording offered to
#       the user into build-rec/: the program itself and the tests whose behaviour recording
#       changes (PICTARRA_BUILD_TARGETS, when set, names other targets instead)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Both builds compile the same files with the same flags (only recording_available.cpp differs),
# so with ccache the second one takes nearly all its objects from the first. Paths are made
# relative to the checkout so that build/ and build-rec/ look alike to the cache.
launcher=()
if command -v ccache >/dev/null; then
    launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_BASEDIR=$here;CCACHE_NOHASHDIR=1;ccache"
              "-DCMAKE_C_COMPILER_LAUNCHER=env;CCACHE_BASEDIR=$here;CCACHE_NOHASHDIR=1;ccache")
fi
if [ "${1:-}" = "--recording" ]; then
    shift
    cmake -S "$here" -B "$here/build-rec" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPICTARRA_RECORDING=ON -DPICTARRA_BENCH=OFF "${launcher[@]}" "$@"
    # shellcheck disable=SC2086 # a list of target names
    cmake --build "$here/build-rec" -j"$(nproc)" --target \
        ${PICTARRA_BUILD_TARGETS:-pictarra pictarra-record pictarra_integration_tests pictarra_e2e_tests}
    exit 0
fi
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
cmake --build "$here/build" -j"$(nproc)"
