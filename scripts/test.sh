#!/usr/bin/env bash
# Installs what Pictarra needs, builds it and runs the whole test suite (unit, integration,
# end-to-end on a throw-away X desktop, and a bounded fuzzing run of the channel decoder); then
# builds the program with screen recording offered to the user and runs the tests that this
# changes (label "recording"), the recording end-to-end tests among them. Arguments go to ctest.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
status=0
ctest --test-dir "$here/build" --output-on-failure --timeout 900 "$@" || status=$?
"$here/scripts/build.sh" --recording
ctest --test-dir "$here/build-rec" --output-on-failure --timeout 900 -L recording "$@" || status=$?
exit "$status"
