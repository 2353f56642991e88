#!/usr/bin/env bash
# Screen recording side by side with ffmpeg's x11grab, in one run on throw-away desktops with a
# PulseAudio server (a 440 Hz tone plays into the default sink) and a moving picture on screen:
# CPU used (cores), frames written and dropped, file size, codec and profile.
#
#   bench/recorder_vs_ffmpeg.sh [build dir] [seconds]     (defaults: build, 60)
#
# 1920x1080 at 30 fps for the given time: ffmpeg as the anchor (video only, -preset superfast),
# ffmpeg with the same sound as ours, and pictarra-record with the computer's sound. Then a
# 3840x2160 desktop for a third of the time: ffmpeg, pictarra-record in H.264, in H.265 and
# scaled to 1080p. Installs its peer (ffmpeg, GNU time) itself. Not part of the test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = "--inside" ]; then
    build="$2"
    seconds="$3"
    size="$4"
    width="${size%x*}"
    height="${size#*x}"
    out="$(mktemp -d)"
    trap 'rm -rf "$out"' EXIT
    "$build/tests/e2e/helpers/recorder_moving_scene" 0 0 "$width" "$height" 30 >/dev/null &
    scene=$!
    sleep 1

    printf '%-34s %6s %8s %8s %8s %9s  %s\n' run cores written dropped expected "size MB" codec
    measure() {
        local label="$1" file="$2"
        shift 2
        /usr/bin/time -f '%U %S %e' -o "$out/time" "$@" >"$out/stdout" 2>"$out/stderr" || {
            echo "$label failed:" >&2
            tail -5 "$out/stderr" >&2
            return 0
        }
        read -r user system elapsed <"$out/time"
        local cores written dropped codec bytes
        cores=$(echo "($user + $system) / $elapsed" | bc -l)
        written=$(ffprobe -v error -select_streams v -count_packets \
            -show_entries stream=nb_read_packets -of csv=p=0 "$file")
        codec=$(ffprobe -v error -select_streams v -show_entries stream=codec_name,profile \
            -of csv=p=0 "$file" | tr ',' ' ')
        if grep -q '^frames written' "$out/stdout"; then
            dropped=$(sed -n 's/^frames written [0-9]* dropped \([0-9]*\).*/\1/p' "$out/stdout")
        else
            # ffmpeg keeps a constant rate: frames it had to repeat are the ones it missed.
            dropped=$(tr '\r' '\n' <"$out/stderr" | sed -n 's/.*dup=\([0-9]*\) drop=\([0-9]*\).*/dup \1 drop \2/p' | tail -1)
        fi
        bytes=$(stat -c %s "$file")
        printf '%-34s %6.2f %8s %8s %8s %9.1f  %s\n' "$label" "$cores" "$written" \
            "${dropped:-0}" "$((seconds * 30))" "$(echo "$bytes / 1048576" | bc -l)" "$codec"
    }
    ffmpeg_grab=(ffmpeg -nostdin -y -loglevel error -stats -f x11grab -framerate 30
                 -video_size "${width}x${height}" -i "$DISPLAY")
    ffmpeg_video=(-t "$seconds" -c:v libx264 -preset superfast -pix_fmt yuv420p)
    measure "ffmpeg x11grab superfast" "$out/ffmpeg.mp4" \
        "${ffmpeg_grab[@]}" "${ffmpeg_video[@]}" "$out/ffmpeg.mp4"
    if [ "$width" -le 1920 ]; then
        measure "ffmpeg x11grab superfast + sound" "$out/ffmpeg-sound.mp4" \
            "${ffmpeg_grab[@]}" -thread_queue_size 1024 -f pulse -i sys_out.monitor \
            "${ffmpeg_video[@]}" -c:a aac -b:a 192k "$out/ffmpeg-sound.mp4"
        measure "pictarra-record + sound" "$out/pictarra.mp4" \
            "$build/bin/pictarra-record" --area "0,0,$width,$height" --seconds "$seconds" \
            --stats "$out/pictarra.mp4"
    else
        measure "pictarra-record H.264 + sound" "$out/h264.mp4" \
            "$build/bin/pictarra-record" --area "0,0,$width,$height" --seconds "$seconds" \
            --codec h264 --stats "$out/h264.mp4"
        measure "pictarra-record H.265 + sound" "$out/hevc.mp4" \
            "$build/bin/pictarra-record" --area "0,0,$width,$height" --seconds "$seconds" \
            --codec hevc --stats "$out/hevc.mp4"
        measure "pictarra-record 1080p + sound" "$out/1080p.mp4" \
            "$build/bin/pictarra-record" --area "0,0,$width,$height" --seconds "$seconds" \
            --output-height 1080 --stats "$out/1080p.mp4"
    fi
    kill "$scene"
    wait "$scene" 2>/dev/null || true
    exit 0
fi

build="$(cd "${1:-$here/build}" && pwd)"
seconds="${2:-60}"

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

cmake --build "$build" --target pictarra-record recorder_moving_scene >/dev/null
echo "== 1920x1080, ${seconds} s, $(nproc) cores"
"$here/scripts/test-desktop.sh" --size 1920x1080x24 --pulseaudio -- \
    "$0" --inside "$build" "$seconds" 1920x1080
echo "== 3840x2160, $((seconds / 3)) s"
"$here/scripts/test-desktop.sh" --size 3840x2160x24 --pulseaudio -- \
    "$0" --inside "$build" "$((seconds / 3))" 3840x2160
