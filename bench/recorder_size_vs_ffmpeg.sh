#!/usr/bin/env bash
# File size at equal quality, the recorder's encoder beside ffmpeg's libx264 (-preset superfast),
# on moving content: the moving scene is grabbed once without loss (1920x1080, 30 fps), then the
# same frames go through ffmpeg at several CRFs and through the recorder's encoder
# (bench/tools/recorder_encode_raw) at its default VBR and several qualities. Each file's SSIM
# against the lossless frames is measured, and our size is set against ffmpeg's size at our SSIM
# (interpolated between ffmpeg's two nearest CRFs, in log size).
#
#   bench/recorder_size_vs_ffmpeg.sh [build dir] [seconds]     (defaults: build, 6)
#
# Needs ffmpeg and bc (Debian packages). Not part of the test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = "--inside" ]; then
    build="$2"
    seconds="$3"
    out="$(mktemp -d)"
    trap 'rm -rf "$out"' EXIT
    "$build/tests/e2e/helpers/recorder_moving_scene" 0 0 1920 1080 30 >/dev/null &
    scene=$!
    sleep 1
    # Lossless, already in the recorder's colour space, so that both encoders get the same frames.
    ffmpeg -nostdin -v error -f x11grab -framerate 30 -video_size 1920x1080 -i "$DISPLAY" \
        -t "$seconds" -vf scale=out_color_matrix=bt709:out_range=tv,format=yuv420p \
        -c:v libx264 -preset ultrafast -qp 0 "$out/reference.mkv"
    kill "$scene"
    wait "$scene" 2>/dev/null || true
    frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
        -of csv=p=0 "$out/reference.mkv")
    ssim_of() {
        ffmpeg -nostdin -i "$1" -i "$out/reference.mkv" -lavfi "[0:v][1:v]ssim" -f null - 2>&1 |
            sed -n 's/.*SSIM.*All:\([0-9.]*\).*/\1/p' | tail -1
    }
    echo "$frames lossless frames of the moving scene, 1920x1080"
    printf '%-34s %9s %9s\n' encoder "size KB" SSIM
    : >"$out/ffmpeg.txt"
    for crf in 17 19 21 23 25 27 29; do
        ffmpeg -nostdin -v error -i "$out/reference.mkv" -c:v libx264 -preset superfast \
            -crf "$crf" -g 60 "$out/ffmpeg-$crf.mp4"
        size=$(stat -c %s "$out/ffmpeg-$crf.mp4")
        ssim=$(ssim_of "$out/ffmpeg-$crf.mp4")
        echo "$ssim $size" >>"$out/ffmpeg.txt"
        printf '%-34s %9d %9s\n' "ffmpeg superfast -crf $crf -g 60" "$((size / 1024))" "$ssim"
    done
    ours() {
        local label="$1" file="$out/ours-$2.mp4"
        shift 2
        ffmpeg -nostdin -v error -i "$out/reference.mkv" -f rawvideo -pix_fmt yuv420p - |
            "$build/bin/recorder_encode_raw" 1920 1080 30 "$file" "$@"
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
    ours "ours VBR (default, 16 Mbit/s cap)" vbr vbr 16000000
    for quality in 60 70 80; do
        ours "ours --quality $quality" "q$quality" quality "$quality"
    done
    exit 0
fi

build="$(cd "${1:-$here/build}" && pwd)"
seconds="${2:-6}"
cmake --build "$build" --target recorder_encode_raw recorder_moving_scene >/dev/null
"$here/scripts/test-desktop.sh" --size 1920x1080x24 -- "$0" --inside "$build" "$seconds"
