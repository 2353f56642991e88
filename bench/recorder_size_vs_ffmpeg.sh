#!/usr/bin/env bash
# File size at equal quality, the recorder's encoder beside ffmpeg's libx264 (-preset superfast),
# on moving content: the moving scene is grabbed once without loss (1920x1080, 30 fps), then the
# same frames go through ffmpeg at several CRFs and through the recorder's encoder
# (bench/tools/recorder_encode_raw) at its default VBR and several qualities. Each file's SSIM
# against the lossless frames is measured, and our size is set against ffmpeg's size at our SSIM
# (interpolated between ffmpeg's two nearest CRFs, in log size).
#
#   bench/recorder_size_vs_ffmpeg.sh [build dir] [seconds] [scene]   (defaults: build, 5, screen)
#
# scene "screen" is the moving scene on the screen (flat colours: cheap for both encoders, and
# the frames a busy machine manages to grab); "testsrc2" is ffmpeg's moving test pattern with
# gradients and text, every frame present.
#
# Needs ffmpeg and bc (Debian packages). Not part of the test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = "--inside" ]; then
    build="$2"
    seconds="$3"
    source="$4"
    out="$(mktemp -d)"
    trap 'rm -rf "$out"' EXIT
    if [ "$source" = testsrc2 ]; then
        ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -t "$seconds" \
            -pix_fmt yuv420p -c:v libx264 -preset ultrafast -qp 0 "$out/capture.mkv"
    else
        "$build/tests/e2e/helpers/recorder_moving_scene" 0 0 1920 1080 30 >/dev/null &
        scene=$!
        sleep 1
        # Lossless, already in the recorder's colour space.
        ffmpeg -nostdin -v error -f x11grab -framerate 30 -video_size 1920x1080 -i "$DISPLAY" \
            -t "$seconds" -vf scale=out_color_matrix=bt709:out_range=tv,format=yuv420p \
            -c:v libx264 -preset ultrafast -qp 0 "$out/capture.mkv"
        kill "$scene"
        wait "$scene" 2>/dev/null || true
    fi
    # Every grabbed frame once, as raw frames on a steady 30 fps time line: what all encoders get
    # and what their files are compared with, frame by frame.
    ffmpeg -nostdin -v error -i "$out/capture.mkv" -fps_mode passthrough -f rawvideo \
        -pix_fmt yuv420p "$out/reference.yuv"
    frames=$(($(stat -c %s "$out/reference.yuv") / (1920 * 1080 * 3 / 2)))
    raw=(-f rawvideo -pix_fmt yuv420p -video_size 1920x1080 -framerate 30 -i "$out/reference.yuv")
    ssim_of() {
        ffmpeg -nostdin -i "$1" "${raw[@]}" -lavfi "[0:v][1:v]ssim" -f null - 2>&1 |
            sed -n 's/.*SSIM.*All:\([0-9.]*\).*/\1/p' | tail -1
    }
    echo "$frames lossless frames of $source, 1920x1080"
    printf '%-34s %9s %9s\n' encoder "size KB" SSIM
    : >"$out/ffmpeg.txt"
    for crf in 17 19 21 23 25 27 29; do
        ffmpeg -nostdin -v error "${raw[@]}" -c:v libx264 -preset superfast \
            -crf "$crf" -g 60 "$out/ffmpeg-$crf.mp4"
        size=$(stat -c %s "$out/ffmpeg-$crf.mp4")
        ssim=$(ssim_of "$out/ffmpeg-$crf.mp4")
        echo "$ssim $size" >>"$out/ffmpeg.txt"
        printf '%-34s %9d %9s\n' "ffmpeg superfast -crf $crf -g 60" "$((size / 1024))" "$ssim"
    done
    ours() {
        local label="$1" file="$out/ours-$2.mp4"
        shift 2
        "$build/bin/recorder_encode_raw" 1920 1080 30 "$file" "$@" <"$out/reference.yuv" \
            2>/dev/null
        local size ssim
        size=$(stat -c %s "$file")
        ssim=$(ssim_of "$file")
        # ffmpeg's size at this SSIM, between the two CRFs around it (log size is close to
        # linear in SSIM over one step).
        local match
        match=$(sort -n "$out/ffmpeg.txt" | awk -v s="$ssim" '
            { q[NR] = $1; b[NR] = $2 }
            END {
                for (i = 1; i < NR; ++i) if (q[i] <= s && s <= q[i + 1]) {
                    t = (q[i + 1] > q[i]) ? (s - q[i]) / (q[i + 1] - q[i]) : 0
                    printf "%.0f", exp(log(b[i]) + t * (log(b[i + 1]) - log(b[i])))
                    exit
                }
                print "-"
            }')
        local ratio="-"
        [ "$match" = - ] || ratio=$(echo "$size / $match" | bc -l | xargs printf '%.3f')
        printf '%-34s %9d %9s   ffmpeg at this SSIM: %s KB, ours/ffmpeg %s\n' "$label" \
            "$((size / 1024))" "$ssim" "$([ "$match" = - ] && echo - || echo $((match / 1024)))" \
            "$ratio"
    }
    # The default bitrate for 1080p30 H.264 (0.12 bit per pixel and frame) caps VBR.
    ours "ours VBR (default, 7.5 Mbit/s cap)" vbr vbr 7464960
    for quality in 60 70 80; do
        ours "ours --quality $quality" "q$quality" quality "$quality"
    done
    exit 0
fi

build="$(cd "${1:-$here/build}" && pwd)"
seconds="${2:-5}"
source="${3:-screen}"
cmake --build "$build" --target recorder_encode_raw recorder_moving_scene >/dev/null
"$here/scripts/test-desktop.sh" --size 1920x1080x24 -- "$0" --inside "$build" "$seconds" "$source"
