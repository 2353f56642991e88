#!/usr/bin/env bash
# Start-up to tray-ready: from starting `pictarra` until its icon is viewable in the tray, on a
# throw-away desktop, for each program given (runs alternate between them, so that the machine's
# load falls on all alike); and the installed size of a Debian package when one is given.
#
#   bench/startup-figures.sh [--runs N] [--deb FILE] PICTARRA...     (default 15 runs)
#
# Not part of the test suite; prints the figures.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=15
deb=
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --deb) deb="$2"; shift 2 ;;
        --inside) shift; break ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--runs N] [--deb FILE] PICTARRA..." >&2; exit 2; }

if [ "${1:-}" != "--measure" ]; then
    if [ -n "$deb" ]; then
        echo "installed size of $(basename "$deb"): $(dpkg-deb -f "$deb" Installed-Size) KiB"
    fi
    exec "$here/scripts/test-desktop.sh" -- "$0" --runs "$runs" --measure "$@"
fi
shift

now_ms() { date +%s%3N; }
# The program's windows that are viewable: while it waits in the tray, only its tray icon.
icon_shown() { xdotool search --onlyvisible --classname '^pictarra$' >/dev/null 2>&1; }

declare -A times
for ((run = 1; run <= runs; run++)); do
    for program in "$@"; do
        config=$(mktemp -d)
        start=$(now_ms)
        XDG_CONFIG_HOME=$config "$program" >/dev/null 2>&1 &
        pid=$!
        until icon_shown; do
            kill -0 "$pid" 2>/dev/null || { echo "$program ended at start" >&2; exit 1; }
            sleep 0.005
        done
        times[$program]+="$(($(now_ms) - start)) "
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        while icon_shown; do sleep 0.02; done
        rm -rf "$config"
    done
done
for program in "$@"; do
    # shellcheck disable=SC2086
    sorted=$(printf '%s\n' ${times[$program]} | sort -n)
    count=$(wc -l <<<"$sorted")
    median=$(sed -n "$(((count + 1) / 2))p" <<<"$sorted")
    echo "$program: start-up to tray-ready median ${median} ms, min $(head -n 1 <<<"$sorted") ms," \
        "max $(tail -n 1 <<<"$sorted") ms over $count runs"
done
