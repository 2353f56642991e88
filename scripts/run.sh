#!/usr/bin/env bash
# Installs what Pictarra needs, builds it and starts it into the tray.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
exec "$here/build/bin/pictarra" "$@"
