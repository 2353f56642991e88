#!/usr/bin/env bash
# Starts a throw-away X desktop (Xvfb, private D-Bus session bus, openbox, a system tray host),
# runs one command inside it and tears everything down again.
#
#   scripts/test-desktop.sh [--size WxHxD] [--monitors N] [--scale F] [--no-tray] [--pulseaudio]
#                           [--compositor] [--] command args...
#
# --size        screen size and depth (default 1920x1080x24)
# --monitors    split the screen into N equal RandR monitors side by side (default: one)
# --scale       QT_SCALE_FACTOR for the command (the desktop's own programs stay unscaled)
# --no-tray     no system tray host; the command gets TEST_DESKTOP_TRAY=none and may start its own
# --pulseaudio  a private PulseAudio server: the default sink "sys_out" (a null sink) with a
#               440 Hz tone playing into it, and a microphone "mic" that hears an 880 Hz tone;
#               the command gets TEST_DESKTOP_PULSEAUDIO_PID
# --compositor  a compositing manager (xcompmgr), so that see-through window pixels show what
#               lies behind them; the command gets TEST_DESKTOP_COMPOSITOR=1
#
# The command gets DISPLAY, DBUS_SESSION_BUS_ADDRESS and a private HOME, XDG_CONFIG_HOME,
# XDG_RUNTIME_DIR (all under a temporary folder), so it never touches the real user's files.
# Only the processes started here are stopped (by PID); the exit code is the command's.
#
#   scripts/test-desktop.sh --wayland [--outputs N] [--scale S2] [--size WxH] [--] command args...
#
# runs the command on a throw-away headless Wayland desktop instead (sway, the desktop portals,
# PipeWire): scripts/wayland-desktop/README.md says what it starts and what the command gets.
# --outputs     headless outputs side by side (default 1)
# --scale       the scale of the second output
# --size        every output's mode in physical pixels (default 1280x720)
set -uo pipefail

if [ "${1:-}" = "--wayland" ]; then
    shift
    wayland_args=()
    while [ $# -gt 0 ]; do
        case "$1" in
            --outputs|--scale|--size) wayland_args+=("$1" "${2:?$1 needs a value}"); shift 2 ;;
            --) shift; break ;;
            -*) echo "test-desktop: unknown option $1 with --wayland" >&2; exit 2 ;;
            *) break ;;
        esac
    done
    if [ $# -eq 0 ]; then
        echo "usage: $0 --wayland [--outputs N] [--scale S2] [--size WxH] [--] command args..." >&2
        exit 2
    fi
    # The desktop has a /tmp of its own: a clone or a build under /tmp is shared into it.
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    wayland_args+=(--share "$root")
    [ -n "${PICTARRA_BIN:-}" ] && wayland_args+=(--share "$(dirname "$PICTARRA_BIN")")
    exec bash "$root/scripts/wayland-desktop/wayland-desktop.sh" \
        "${wayland_args[@]}" -- "$@"
fi

size=1920x1080x24
monitors=1
scale=
tray=1
pulseaudio=
compositor=0
while [ $# -gt 0 ]; do
    case "$1" in
        --size) size="${2:?--size needs WxHxD}"; shift 2 ;;
        --monitors) monitors="${2:?--monitors needs a number}"; shift 2 ;;
        --scale) scale="${2:?--scale needs a factor}"; shift 2 ;;
        --no-tray) tray=0; shift ;;
        --pulseaudio) pulseaudio=1; shift ;;
        --compositor) compositor=1; shift ;;
        --) shift; break ;;
        -*) echo "test-desktop: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
if [ $# -eq 0 ]; then
    echo "usage: $0 [--size WxHxD] [--monitors N] [--scale F] [--no-tray] [--pulseaudio] [--compositor] [--] command args..." >&2
    exit 2
fi
if ! [[ "$size" =~ ^([0-9]+)x([0-9]+)(x([0-9]+))?$ ]]; then
    echo "test-desktop: bad --size '$size' (expected WxHxD)" >&2
    exit 2
fi
width="${BASH_REMATCH[1]}"
height="${BASH_REMATCH[2]}"
depth="${BASH_REMATCH[4]:-24}"
if ! [[ "$monitors" =~ ^[1-9][0-9]*$ ]]; then
    echo "test-desktop: bad --monitors '$monitors'" >&2
    exit 2
fi

tmp="$(mktemp -d "${TMPDIR:-/tmp}/pictarra-desktop.XXXXXX")" || exit 1
started=()   # PIDs in start order; stopped in reverse
command_pid=

# Children also get SIGTERM if this script is killed outright (SIGKILL skips the trap).
if command -v setpriv >/dev/null 2>&1; then
    orphan_guard=(setpriv --pdeathsig TERM --)
else
    orphan_guard=()
fi

fail() {
    echo "test-desktop: $*" >&2
    exit 1
}

is_running() {
    # A child that has exited but was not reaped yet is a zombie: it counts as gone.
    local state
    state="$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

stop_pid() {
    local pid="$1" i
    kill -TERM "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return; }
    for ((i = 0; i < 50; i++)); do
        is_running "$pid" || break
        sleep 0.1
    done
    is_running "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

cleanup() {
    trap - EXIT INT TERM HUP
    if [ -n "$command_pid" ]; then stop_pid "$command_pid"; fi
    local i
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        stop_pid "${started[$i]}"
    done
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Polls a condition (a command) every 50 ms for at most $1 seconds.
wait_for() {
    local seconds="$1" i
    shift
    for ((i = 0; i < seconds * 20; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

mkdir -p "$tmp/home/.config" "$tmp/home/.local/share" "$tmp/home/.cache" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home"
export XDG_CONFIG_HOME="$tmp/home/.config"
export XDG_DATA_HOME="$tmp/home/.local/share"
export XDG_CACHE_HOME="$tmp/home/.cache"
export XDG_RUNTIME_DIR="$tmp/runtime"
unset SESSION_MANAGER XAUTHORITY WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
unset QT_QPA_PLATFORM   # the desktop is X11; an inherited "offscreen" would hide every window

# --- X server -------------------------------------------------------------------------------
# -displayfd picks a free display number and writes it once the server accepts connections.
# -noreset: without it the server resets when its last client leaves, wiping RandR monitors.
"${orphan_guard[@]}" Xvfb -displayfd 3 -screen 0 "${width}x${height}x${depth}" \
    -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
started+=($!)
display_ready() { [ -s "$tmp/display" ] && grep -q '^[0-9]' "$tmp/display"; }
wait_for 20 display_ready || { cat "$tmp/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$tmp/display" | tr -dc 0-9)"
wait_for 10 xdpyinfo || fail "cannot connect to $DISPLAY"

# --- RandR monitors -------------------------------------------------------------------------
if [ "$monitors" -gt 1 ]; then
    mon_w=$((width / monitors))
    # Physical sizes at 96 dpi, so that toolkits see an ordinary desktop density.
    mm_w=$(((mon_w * 254 + 480) / 960))
    mm_h=$(((height * 254 + 480) / 960))
    for ((m = 0; m < monitors; m++)); do
        output=none
        [ "$m" -eq 0 ] && output=screen
        xrandr --setmonitor "M$((m + 1))" "${mon_w}/${mm_w}x${height}/${mm_h}+$((m * mon_w))+0" \
            "$output" >/dev/null || fail "xrandr --setmonitor failed"
    done
    monitors_ready() { [ "$(xrandr --listmonitors | head -n1 | tr -dc 0-9)" = "$monitors" ]; }
    wait_for 10 monitors_ready || fail "RandR did not report $monitors monitors"
fi

# --- D-Bus session bus ----------------------------------------------------------------------
# A private configuration without service directories: nothing is auto-activated, so nothing
# outlives the bus that this script did not start itself.
cat >"$tmp/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path=$tmp/runtime/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
"${orphan_guard[@]}" dbus-daemon --config-file="$tmp/session.conf" --nofork --nopidfile \
    --print-address=3 3>"$tmp/bus-address" 2>"$tmp/dbus.log" &
started+=($!)
wait_for 10 test -s "$tmp/bus-address" || { cat "$tmp/dbus.log" >&2; fail "dbus-daemon did not start"; }
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$tmp/bus-address")"
bus_ready() { dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId; }
wait_for 10 bus_ready || fail "the session bus does not answer"

# --- window manager -------------------------------------------------------------------------
"${orphan_guard[@]}" openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
started+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 20 wm_ready || { cat "$tmp/openbox.log" >&2; fail "openbox did not start"; }

# --- compositing manager -------------------------------------------------------------------
if [ "$compositor" -eq 1 ]; then
    command -v xcompmgr >/dev/null 2>&1 || fail "--compositor needs xcompmgr (scripts/setup.sh installs it)"
    "${orphan_guard[@]}" xcompmgr -n >"$tmp/xcompmgr.log" 2>&1 &
    started+=($!)
    # It owns _NET_WM_CM_S0 through a window of its own name.
    compositor_ready() { xwininfo -root -children | grep -q '"xcompmgr"'; }
    wait_for 20 compositor_ready || { cat "$tmp/xcompmgr.log" >&2; fail "xcompmgr did not start"; }
    export TEST_DESKTOP_COMPOSITOR=1
fi

# --- system tray host -----------------------------------------------------------------------
if [ "$tray" -eq 1 ]; then
    "${orphan_guard[@]}" trayer --edge bottom --align right --widthtype request --height 28 \
        --SetDockType true --SetPartialStrut true >"$tmp/trayer.log" 2>&1 &
    started+=($!)
    # trayer keeps its panel unmapped while it holds no icon, so its window existing is what the
    # shell can see; clients that need the tray selection itself poll for its owner (the e2e
    # support does).
    tray_ready() { xdotool search --classname trayer; }
    wait_for 20 tray_ready || { cat "$tmp/trayer.log" >&2; fail "trayer did not start"; }
else
    export TEST_DESKTOP_TRAY=none
fi

# --- sound server ---------------------------------------------------------------------------
# Runs without D-Bus and without a real sound card; the program finds it through
# $XDG_RUNTIME_DIR/pulse/native. Nothing is spawned on demand. The microphone is a second null
# sink's sound remapped as an ordinary source (module-sine-source delivers in 2 s blocks, unlike
# any real microphone).
if [ -n "$pulseaudio" ]; then
    export PULSE_RUNTIME_PATH="$tmp/runtime/pulse"
    "${orphan_guard[@]}" pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
        --use-pid-file=no --log-target=stderr \
        --load=module-native-protocol-unix \
        --load="module-null-sink sink_name=sys_out sink_properties=device.description=System-Output" \
        --load="module-sine sink=sys_out frequency=440" \
        --load="module-null-sink sink_name=mic_in sink_properties=device.description=Microphone-Input" \
        --load="module-sine sink=mic_in frequency=880" \
        --load="module-remap-source master=mic_in.monitor source_name=mic source_properties=device.description=Test-Microphone" \
        >"$tmp/pulseaudio.log" 2>&1 &
    started+=($!)
    # Tests that make the server stall (SIGSTOP / SIGCONT) need to know which process it is.
    export TEST_DESKTOP_PULSEAUDIO_PID=$!
    pulse_ready() { pactl info && pactl list short sources | grep -q '^[0-9]*[[:space:]]mic[[:space:]]'; }
    wait_for 20 pulse_ready || { cat "$tmp/pulseaudio.log" >&2; fail "pulseaudio did not start"; }
    pactl set-default-sink sys_out >/dev/null && pactl set-default-source mic >/dev/null \
        || fail "pactl could not set the default devices"
    # A null sink renders in blocks as long as its listeners allow (2 s when nobody asks), and a
    # new listener hears nothing until the current block ends; a sound card answers at once. One
    # low-latency listener per sink keeps them answering like sound cards.
    for monitor in sys_out.monitor mic_in.monitor; do
        "${orphan_guard[@]}" pacat --record --latency-msec=10 --device="$monitor" >/dev/null 2>&1 &
        started+=($!)
    done
    # The switch happens when the block under way ends: wait until sound flows.
    for monitor in sys_out.monitor mic_in.monitor; do
        timeout 10 sh -c "pacat --record --latency-msec=10 --device=$monitor 2>/dev/null | head -c 4 >/dev/null" \
            || fail "no sound from $monitor"
    done
fi

# --- the command ----------------------------------------------------------------------------
if [ -n "$scale" ]; then export QT_SCALE_FACTOR="$scale"; fi
"${orphan_guard[@]}" "$@" &
command_pid=$!
wait "$command_pid"
rc=$?
# wait returns early (>128) when a trapped signal arrives; the trap then exits and cleans up.
command_pid=
exit "$rc"
