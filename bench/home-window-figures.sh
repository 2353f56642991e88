#!/usr/bin/env bash
# The real program's cost around its home window, measured from outside on an X desktop
# (bench/run-background-bench.sh starts a throw-away one): proportional set size (PSS) in the
# tray before the home window was ever shown, while it is shown and 3 s after it was hidden;
# CPU use of the whole process (all threads, a software OpenGL rasteriser's included) over
# the shown period with the animated background running, and over the hidden period. Then the
# same hidden figures after the other ways the window goes: the window manager's close request
# (the title bar's close button, Alt+F4) and minimising it from the window manager.
#
#   bench/home-window-figures.sh pictarra-binary [shown seconds] [hidden seconds]
set -euo pipefail
bin="${1:?usage: $0 pictarra-binary [shown seconds] [hidden seconds]}"
shown="${2:-30}"
hidden="${3:-10}"

"$bin" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT

pss_mib() { awk '/^Pss:/ { printf "%.1f\n", $2 / 1024 }' "/proc/$pid/smaps_rollup"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
now() { date +%s.%N; }
# Percentage of one core between two (ticks, time) samples.
percent() { awk -v t0="$1" -v t1="$2" -v s0="$3" -v s1="$4" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.2f", (t1 - t0) / hz / (s1 - s0) * 100 }'; }
# The program's viewable window that the window manager manages (not the tray icon).
shown_window() {
    local w
    for w in $(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*'); do
        if xprop -id "$w" WM_CLASS | grep -q '"pictarra"' && xwininfo -id "$w" | grep -q IsViewable; then
            echo "$w"
            return
        fi
    done
}
window_shown() { [ -n "$(shown_window)" ]; }
window_gone() { [ -z "$(shown_window)" ]; }
wait_for() {
    local i
    for ((i = 0; i < 200; i++)); do "$@" && return 0; sleep 0.1; done
    echo "home-window-figures: timed out waiting for: $*" >&2
    return 1
}

# In the tray: the icon is up and start-up work has settled.
tray_icon() { xdotool search --classname pictarra >/dev/null 2>&1; }
wait_for tray_icon
sleep 5
echo "pss_tray_before_shown_mib $(pss_mib)"

# A second start opens the home window of the running instance.
"$bin"
wait_for window_shown
sleep 3 # the first frame sets up OpenGL
t0=$(cpu_ticks); s0=$(now)
sleep "$shown"
t1=$(cpu_ticks); s1=$(now)
echo "cpu_shown_percent_of_one_core $(percent "$t0" "$t1" "$s0" "$s1") (over ${shown} s)"
echo "pss_shown_mib $(pss_mib)"

# "Minimize to tray", reached with the keyboard as a user would: fifth control in Tab order.
xdotool windowactivate --sync "$(shown_window)" >/dev/null 2>&1 || true
xdotool key Tab Tab Tab Tab Tab Return
wait_for window_gone
sleep 3
echo "pss_3s_after_hidden_mib $(pss_mib)"
t0=$(cpu_ticks); s0=$(now)
sleep "$hidden"
t1=$(cpu_ticks); s1=$(now)
echo "cpu_hidden_percent_of_one_core $(percent "$t0" "$t1" "$s0" "$s1") (over ${hidden} s)"

# Every other way of hiding must leave the process as idle: shown again, then hidden by the
# window manager's close request, then shown and minimised by the window manager.
hidden_figures() {
    sleep 3
    local t0 s0 t1 s1
    t0=$(cpu_ticks); s0=$(now)
    sleep "$hidden"
    t1=$(cpu_ticks); s1=$(now)
    echo "cpu_hidden_after_$1_percent_of_one_core $(percent "$t0" "$t1" "$s0" "$s1") (over ${hidden} s)"
    echo "pss_3s_after_$1_mib $(pss_mib)"
}
"$bin"
wait_for window_shown
sleep 2
xdotool windowactivate --sync "$(shown_window)" >/dev/null 2>&1 || true
xdotool key alt+F4
wait_for window_gone
hidden_figures close_request

"$bin"
wait_for window_shown
sleep 2
xdotool windowminimize --sync "$(shown_window)"
wait_for window_gone
hidden_figures window_manager_minimise
