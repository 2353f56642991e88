#!/usr/bin/env bash
# Sound against picture, side by side with ffmpeg (x11grab + pulse) recording the same scene, in
# one run on a throw-away desktop with its own PulseAudio server. The scene (recorder_av_scene)
# shows the clock and beeps every 2 s; each recording is read back (recorder_av_offsets) and the
# sound's offset at every beep is printed (positive: sound late), with the clicks counted in the
# steady 440 Hz tone that also plays. Three situations:
#   start   a plain recording
#   stalls  the sound server stopped twice for 300 ms (SIGSTOP / SIGCONT) during the recording
#   pause   paused for 1.5 s after 3.1 s (pictarra-record only: ffmpeg cannot pause)
#
#   bench/recorder_av_sync.sh [build dir] [seconds]     (defaults: build, 14)
#
# Installs its peer (ffmpeg) itself. Not part of the test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = "--inside" ]; then
    build="$2"
    seconds="$3"
    out="$(mktemp -d)"
    scene_pid=
    trap '[ -n "$scene_pid" ] && kill "$scene_pid" 2>/dev/null; rm -rf "$out"' EXIT
    server="$TEST_DESKTOP_PULSEAUDIO_PID"
    "$build/tests/e2e/helpers/recorder_av_scene" 0 0 640 480 >"$out/scene.txt" &
    scene_pid=$!
    sleep 2

    stall_twice() {
        sleep 3.3
        kill -STOP "$server"; sleep 0.3; kill -CONT "$server"
        sleep 3.7
        kill -STOP "$server"; sleep 0.3; kill -CONT "$server"
    }
    ours() { # file
        "$build/bin/pictarra-record" --area 0,0,640,480 --seconds "$seconds" "$1" >/dev/null
    }
    theirs() { # file
        ffmpeg -nostdin -y -loglevel error -f x11grab -framerate 30 -video_size 640x480 \
            -i "$DISPLAY" -thread_queue_size 1024 -f pulse -i sys_out.monitor -t "$seconds" \
            -c:v libx264 -preset superfast -pix_fmt yuv420p -c:a aac -b:a 192k "$1"
    }
    report() { # label file
        echo "-- $1"
        "$build/bin/recorder_av_offsets" "$2" 0 0 <"$out/scene.txt" || echo "   (no beep found)"
    }

    ours "$out/ours-start.mp4"
    report "pictarra-record, start" "$out/ours-start.mp4"
    theirs "$out/ffmpeg-start.mp4"
    report "ffmpeg, start" "$out/ffmpeg-start.mp4"

    "$build/bin/pictarra-record" --area 0,0,640,480 --seconds "$seconds" "$out/ours-stalls.mp4" \
        >/dev/null &
    recorder=$!
    stall_twice
    wait "$recorder"
    report "pictarra-record, two 300 ms stalls at 3.3 s and 7.6 s" "$out/ours-stalls.mp4"
    theirs "$out/ffmpeg-stalls.mp4" &
    recorder=$!
    stall_twice
    wait "$recorder"
    report "ffmpeg, two 300 ms stalls at 3.3 s and 7.6 s" "$out/ffmpeg-stalls.mp4"

    # Started directly (not through a function's subshell): the signal must reach the recorder.
    "$build/bin/pictarra-record" --area 0,0,640,480 --seconds "$seconds" "$out/ours-pause.mp4" \
        >/dev/null &
    recorder=$!
    sleep 3.1
    kill -USR1 "$recorder"
    sleep 1.5
    kill -USR1 "$recorder"
    wait "$recorder"
    report "pictarra-record, paused 1.5 s after 3.1 s" "$out/ours-pause.mp4"
    exit 0
fi

build="$(cd "${1:-$here/build}" && pwd)"
seconds="${2:-14}"

# The peer comes from Debian's archive.
if ! command -v ffmpeg >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
    "${SUDO[@]}" apt-get update -qq
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        ffmpeg
fi

cmake --build "$build" --target pictarra-record recorder_av_scene recorder_av_offsets >/dev/null
echo "== sound against picture, 640x480, ${seconds} s a recording, $(nproc) cores"
"$here/scripts/test-desktop.sh" --size 1920x1080x24 --pulseaudio -- \
    "$0" --inside "$build" "$seconds"
