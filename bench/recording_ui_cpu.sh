#!/usr/bin/env bash
# The program's own UI thread while it records and nothing is drawn: the real program (a build
# with recording offered) on a throw-away desktop with its own PulseAudio server, a recording of
# the whole 1920x1080 monitor started with its record shortcut (Ctrl+Alt+R), once with the
# recording screen shown (outline, controls bar with its running time, toolbar) and once with
# nothing on screen. The main thread's CPU time is read from /proc/PID/task/PID/stat over the
# measured span, together with the whole process's (the recorder's threads included) for scale.
# Goal: the UI thread ≤ 3 % of one core with the recording screen shown.
#
#   bench/recording_ui_cpu.sh [build dir] [seconds]     (defaults: build-rec, 20)
#
# Not part of the test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = "--inside" ]; then
    build="$2"
    seconds="$3"
    out="$(mktemp -d)"
    app=
    trap '[ -n "$app" ] && kill "$app" 2>/dev/null; rm -rf "$out"' EXIT
    tick=$(getconf CLK_TCK)
    # utime + stime of a /proc stat file, in clock ticks (the fields after the command's ")").
    ticks() { sed 's/.*) //' "$1" | awk '{ print $12 + $13 }'; }

    printf '%-34s %9s %9s %10s\n' run "UI thread" "process" "recording"
    for shown in true false; do
        videos="$out/videos-$shown"
        mkdir -p "$videos" "$XDG_CONFIG_HOME/Norvale/Pictarra"
        printf '{"recording":{"folder":"%s","countdown":0,"hotKeyStartsFullScreen":true,"hotKeyShowsControls":%s}}' \
            "$videos" "$shown" >"$XDG_CONFIG_HOME/Norvale/Pictarra/settings.json"
        "$build/bin/pictarra" >"$out/app.log" 2>&1 &
        app=$!
        # The tray icon and the shortcut are in place once its window class shows up.
        for _ in $(seq 100); do
            xdotool search --classname pictarra >/dev/null 2>&1 && break
            sleep 0.1
        done
        sleep 2
        xdotool key ctrl+alt+r
        for _ in $(seq 200); do
            ls -A "$videos" | grep -q '\.pictarra-recording$' && break
            sleep 0.1
        done
        if ! ls -A "$videos" | grep -q '\.pictarra-recording$'; then
            echo "no recording began (shown: $shown):" >&2
            tail -5 "$out/app.log" >&2
            exit 1
        fi
        sleep 2 # past the start
        main0=$(ticks "/proc/$app/task/$app/stat")
        all0=$(ticks "/proc/$app/stat")
        sleep "$seconds"
        main1=$(ticks "/proc/$app/task/$app/stat")
        all1=$(ticks "/proc/$app/stat")
        xdotool key ctrl+alt+r
        for _ in $(seq 300); do
            ls "$videos" | grep -q '\.mp4$' && break
            sleep 0.1
        done
        saved=$(ls "$videos" | grep -c '\.mp4$' || true)
        kill "$app"
        wait "$app" 2>/dev/null || true
        app=
        label="recording screen shown"
        [ "$shown" = true ] || label="nothing on screen"
        printf '%-34s %8.2f%% %8.2f%% %10s\n' "$label" \
            "$(echo "100 * ($main1 - $main0) / $tick / $seconds" | bc -l)" \
            "$(echo "100 * ($all1 - $all0) / $tick / $seconds" | bc -l)" \
            "$([ "$saved" -eq 1 ] && echo saved || echo "NOT saved")"
    done
    exit 0
fi

build="$(cd "${1:-$here/build-rec}" && pwd)"
seconds="${2:-20}"
cmake --build "$build" --target pictarra >/dev/null
echo "== 1920x1080, ${seconds} s measured, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$here/scripts/test-desktop.sh" --pulseaudio --size 1920x1080x24 -- "$0" --inside "$build" "$seconds"
