#!/usr/bin/env bash
# Drawing during a recording costs no frames: the recording screen over the whole 1920x1080
# monitor with the real recorder behind it (recording_screen_host, as the program shows it),
# recording at 30 fps over a moving picture (recorder_moving_scene), once left alone and once
# with the pen drawing all the time (xdotool: a stroke of ~60 pointer moves a second, a new
# stroke every 2 s, so the drawing grows through the recording). Each recording is read back:
# frames written, frame slots its span offers, slots without a frame (dropped), the longest gap
# between two frames; and the UI thread's CPU share over the recording.
#
#   bench/recording_drawing_drops.sh [build dir] [seconds]     (defaults: build-rec, 20)
#
# Not part of the test suite. The build needs the tests (recording_screen_host and the media
# probe) and the benchmarks.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = "--inside" ]; then
    build="$2"
    seconds="$3"
    out="$(mktemp -d)"
    pids=()
    trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$out"' EXIT
    tick=$(getconf CLK_TCK)
    ticks() { sed 's/.*) //' "$1" | awk '{ print $12 + $13 }'; }

    "$build/tests/e2e/helpers/recorder_moving_scene" 0 0 1920 1080 30 >/dev/null &
    pids+=($!)
    sleep 1

    # A wave of strokes across the middle of the monitor, clear of the toolbar and controls bar.
    draw_for() { # seconds
        local end=$((SECONDS + $1)) stroke=0
        while [ $SECONDS -lt $end ]; do
            local y0=$((300 + (stroke % 8) * 50))
            xdotool mousemove 200 "$y0" mousedown 1
            for step in $(seq 0 119); do
                xdotool mousemove $((200 + step * 12)) $((y0 + (step % 20 < 10 ? step % 10 : 10 - step % 10) * 6))
                sleep 0.016
            done
            xdotool mouseup 1
            stroke=$((stroke + 1))
        done
    }

    printf '%-22s %7s %7s %8s %12s %10s\n' run frames slots dropped "longest gap" "UI thread"
    for run in still drawing; do
        mkdir -p "$out/$run"
        mkfifo "$out/$run.in"
        "$build/bin/recording_screen_host" --area 0,0,1920,1080 \
            --folder "$out/$run" <"$out/$run.in" >"$out/$run.out" 2>"$out/$run.err" &
        host=$!
        pids+=("$host")
        exec 3>"$out/$run.in"
        for _ in $(seq 200); do
            grep -q '^recording ' "$out/$run.out" && break
            sleep 0.1
        done
        if ! grep -q '^recording ' "$out/$run.out"; then
            echo "$run: the recording did not start" >&2
            cat "$out/$run.out" "$out/$run.err" >&2
            exit 1
        fi
        main0=$(ticks "/proc/$host/task/$host/stat")
        if [ "$run" = drawing ]; then
            echo pen >&3
            sleep 0.3
            draw_for "$seconds"
        else
            sleep "$seconds"
        fi
        main1=$(ticks "/proc/$host/task/$host/stat")
        echo none >&3
        sleep 0.3
        echo stop >&3
        # A loaded machine may still be encoding what it captured.
        for _ in $(seq 1200); do
            grep -q '^\(saved\|failed\) ' "$out/$run.out" && break
            sleep 0.1
        done
        exec 3>&-
        kill "$host" 2>/dev/null || true
        wait "$host" || true
        file=$(sed -n 's/^saved //p' "$out/$run.out")
        if [ -z "$file" ]; then
            echo "$run: not saved" >&2
            cat "$out/$run.out" "$out/$run.err" >&2
            exit 1
        fi
        read -r _ frames _ slots _ missing _ gap < <("$build/bin/recording_frame_gaps" "$file" 30)
        printf '%-22s %7s %7s %8s %9s ms %9.2f%%\n' "$run" "$frames" "$slots" "$missing" "$gap" \
            "$(echo "100 * ($main1 - $main0) / $tick / $seconds" | bc -l)"
    done
    exit 0
fi

build="$(cd "${1:-$here/build-rec}" && pwd)"
seconds="${2:-20}"
cmake --build "$build" --target recording_screen_host recorder_moving_scene recording_frame_gaps \
    >/dev/null
echo "== 1920x1080 at 30 fps, ${seconds} s each, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$here/scripts/test-desktop.sh" --pulseaudio --size 1920x1080x24 -- "$0" --inside "$build" "$seconds"
