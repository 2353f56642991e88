#!/usr/bin/env bash
# Copy -> clipboard beside `flameshot full -c`, on a throw-away desktop at 1920x1080 and
# 3840x2160: the real program's Copy clicked with XTest, the same Copy in-process, and the peer;
# a mostly flat desktop at both sizes, and a photograph-like picture at 3840x2160.
# Installs flameshot when it is missing; runs it with a private configuration that keeps its
# pop-ups from disturbing the timing (the program gets default settings from the same folder).
#
#   bench/run-copy-bench.sh [build dir] [runs]     (defaults: build, 10)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
runs="${2:-10}"

command -v flameshot >/dev/null || apt-get install -y --no-install-recommends flameshot >/dev/null
cmake --build "$build" --target copy_bench pictarra >/dev/null

config="$(mktemp -d)"
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/flameshot"
cat >"$config/flameshot/flameshot.ini" <<'INI'
[General]
showStartupLaunchMessage=false
checkForUpdates=false
startupLaunch=false
showDesktopNotification=false
INI

status=0
for run in "1920x1080x24" "3840x2160x24" "3840x2160x24 --photo"; do
    read -r size kind <<<"$run"
    echo "== $size ${kind:-}"
    # shellcheck disable=SC2086
    XDG_CONFIG_HOME="$config" "$here/scripts/test-desktop.sh" --size "$size" -- \
        "$build/bin/copy_bench" ${kind:-} "$runs" "$build/bin/pictarra" || status=1
done
exit "$status"
