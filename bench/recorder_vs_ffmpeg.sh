#!/usr/bin/env bash
# Screen recording side by side with ffmpeg's x11grab (libx264 -preset superfast, CRF 23), in one
# run on throw-away desktops:
#   - a moving picture at 1920x1080 and 3840x2160, 30 fps, on a quiet machine and with every core
#     kept busy by a loop (as a parallel build would): CPU used (cores), frames written, frames
#     dropped (ours: empty frame slots; ffmpeg: frames it had to repeat), file size, whether
#     `ffmpeg -v error -i F -f null -` reads the file without a word;
#   - a still 1920x1080 picture: file size and SSIM against a lossless grab of the same screen,
#     so sizes are compared at the quality they reach.
#
#   bench/recorder_vs_ffmpeg.sh [build dir] [seconds]     (defaults: build, 30)
#
# The 4K runs last a third of the time. Installs its peers (ffmpeg, GNU time, bc) itself. Not part
# of the test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = "--inside" ]; then
    build="$2"
    seconds="$3"
    size="$4"
    width="${size%x*}"
    height="${size#*x}"
    out="$(mktemp -d)"
    helpers="$build/tests/e2e/helpers"
    busy=()
    stop_busy() {
        for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
        busy=()
    }
    trap 'stop_busy; rm -rf "$out"' EXIT

    printf '%-30s %5s %6s %7s %7s %8s %8s  %s\n' run cores fps-in written dropped "size MB" SSIM \
        "null decode"
    # measure LABEL FILE command...: runs it, then reads the file back.
    measure() {
        local label="$1" file="$2"
        shift 2
        /usr/bin/time -f '%U %S %e' -o "$out/time" "$@" >"$out/stdout" 2>"$out/stderr" || {
            echo "$label failed:" >&2
            tail -5 "$out/stderr" >&2
            return 0
        }
        read -r user system elapsed <"$out/time"
        local cores written dropped bytes clean ssim="-"
        cores=$(echo "($user + $system) / $elapsed" | bc -l)
        written=$(ffprobe -v error -select_streams v -count_packets \
            -show_entries stream=nb_read_packets -of csv=p=0 "$file")
        if grep -q 'frames written' "$out/stderr"; then
            dropped=$(sed -n 's/^[0-9]* frames written, \([0-9]*\) dropped$/\1/p' "$out/stderr")
        else
            # ffmpeg keeps a constant rate: frames it had to repeat are the ones it missed.
            dropped=$(tr '\r' '\n' <"$out/stderr" | sed -n 's/.*dup=\([0-9]*\).*/\1/p' | tail -1)
        fi
        bytes=$(stat -c %s "$file")
        if [ -n "$(ffmpeg -nostdin -v error -i "$file" -f null - 2>&1 | head -c 4096)" ]; then
            clean="$(ffmpeg -nostdin -v error -i "$file" -f null - 2>&1 | wc -l) lines"
        else
            clean=clean
        fi
        if [ -n "${reference:-}" ]; then
            # The reference goes to YUV with the matrix the file declares (ffmpeg's own: BT.601).
            local matrix
            matrix=$(ffprobe -v error -select_streams v -show_entries stream=color_space \
                -of csv=p=0 "$file")
            [ "$matrix" = bt709 ] || matrix=bt601
            ssim=$(ffmpeg -nostdin -i "$file" -i "$reference" -lavfi \
                "[1:v]scale=out_color_matrix=$matrix:out_range=tv,format=yuv420p[r];[0:v][r]ssim" \
                -f null - 2>&1 | sed -n 's/.*SSIM.*All:\([0-9.]*\).*/\1/p' | tail -1)
        fi
        printf '%-30s %5.2f %6s %7s %7s %8.2f %8s  %s\n' "$label" "$cores" "$((seconds * 30))" \
            "$written" "${dropped:-?}" "$(echo "$bytes / 1048576" | bc -l)" "$ssim" "$clean"
    }
    ffmpeg_run() {
        local label="$1" file="$2"
        shift 2
        measure "  $label" "$file" ffmpeg -nostdin -y -loglevel error -stats \
            -f x11grab -framerate 30 -video_size "${width}x${height}" -i "$DISPLAY" \
            -t "$seconds" -c:v libx264 -preset superfast -crf 23 "$@" -pix_fmt yuv420p "$file"
    }
    ours_run() {
        local label="$1" file="$2"
        shift 2
        measure "  $label" "$file" "$build/bin/pictarra-record" --area "0,0,$width,$height" \
            --seconds "$seconds" --no-system-audio "$@" "$file"
    }

    "$helpers/recorder_moving_scene" 0 0 "$width" "$height" 30 >/dev/null &
    scene=$!
    sleep 1
    for load in quiet busy; do
        if [ "$load" = busy ]; then
            for _ in $(seq "$(nproc)"); do
                sh -c 'while :; do :; done' &
                busy+=($!)
            done
        fi
        echo "moving, $load"
        ffmpeg_run "ffmpeg x11grab" "$out/ffmpeg-$load.mp4"
        ours_run "pictarra-record H.264" "$out/h264-$load.mp4" --codec h264
        if [ "$width" -gt 1920 ]; then
            ours_run "pictarra-record H.265" "$out/hevc-$load.mp4" --codec hevc
        fi
        stop_busy
    done
    kill "$scene"
    wait "$scene" 2>/dev/null || true

    if [ "$width" -le 1920 ]; then
        "$helpers/recorder_still_scene" 0 0 "$width" "$height" >/dev/null &
        scene=$!
        sleep 1
        reference="$out/still.png"
        ffmpeg -nostdin -v error -f x11grab -video_size "${width}x${height}" -i "$DISPLAY" \
            -frames:v 1 "$reference"
        # Key frames dominate a still screen's size: ffmpeg's default is one every 250 frames,
        # ours one every 2 s; both are shown at both spacings.
        echo "still"
        ffmpeg_run "ffmpeg x11grab" "$out/ffmpeg-still.mp4"
        ffmpeg_run "ffmpeg x11grab -g 60" "$out/ffmpeg-still-60.mp4" -g 60
        ours_run "pictarra-record VBR" "$out/still.mp4"
        ours_run "pictarra-record VBR key 8 s" "$out/still-8.mp4" --keyframe-seconds 8
        reference=
        kill "$scene"
        wait "$scene" 2>/dev/null || true
    fi
    exit 0
fi

build="$(cd "${1:-$here/build}" && pwd)"
seconds="${2:-30}"

# The peers come from Debian's archive.
missing=()
command -v ffmpeg >/dev/null 2>&1 || missing+=(ffmpeg)
[ -x /usr/bin/time ] || missing+=(time)
command -v bc >/dev/null 2>&1 || missing+=(bc)
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
    "${SUDO[@]}" apt-get update -qq
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi

cmake --build "$build" --target pictarra-record recorder_moving_scene recorder_still_scene \
    >/dev/null
echo "== 1920x1080, ${seconds} s, $(nproc) cores"
"$here/scripts/test-desktop.sh" --size 1920x1080x24 -- "$0" --inside "$build" "$seconds" 1920x1080
echo "== 3840x2160, $((seconds / 3)) s"
"$here/scripts/test-desktop.sh" --size 3840x2160x24 -- \
    "$0" --inside "$build" "$((seconds / 3))" 3840x2160
