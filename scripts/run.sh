#!/usr/bin/env bash
# Installs what Pictarra needs, builds it and starts it into the tray.
#
#   scripts/run.sh [--recording] [program arguments...]
#
# --recording builds and starts the program with screen recording offered (into build-rec/).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
if [ "${1:-}" = "--recording" ]; then
    shift
    PICTARRA_BUILD_TARGETS="pictarra pictarra-record" "$here/scripts/build.sh" --recording
    exec "$here/build-rec/bin/pictarra" "$@"
fi
"$here/scripts/build.sh"
exec "$here/build/bin/pictarra" "$@"
