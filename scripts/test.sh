#!/usr/bin/env bash
# Installs what Pictarra needs, builds it and runs the whole test suite (unit, integration,
# end-to-end on a throw-away X desktop, and a bounded fuzzing run of the channel decoder).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
ctest --test-dir "$here/build" --output-on-failure --timeout 900 "$@"
