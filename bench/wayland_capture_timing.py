#!/usr/bin/python3
"""Trigger -> cover painted on the Wayland test desktop, beside grim of the same output.

Runs inside the desktop (bench/run-wayland-capture-bench.sh starts it). The trigger is
`pictarra --capture`; the cover counts as painted when sway maps the program's full-screen
window, which it does on the window's first committed frame (sway's `window` event). Between
them, the Screenshot portal's round trip is timed on its own (a bare request from here, the
desktop's share), so that what remains is the program's: the command reaching the running
instance, reading the portal's picture, and the cover's first frame.

    wayland_capture_timing.py PICTARRA_BIN OUTPUT REPETITIONS
"""
import json
import os
import queue
import statistics
import subprocess
import sys
import threading
import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

pictarra, output, repetitions = sys.argv[1], sys.argv[2], int(sys.argv[3])


def tree_windows():
    tree = json.loads(subprocess.run(["swaymsg", "-r", "-t", "get_tree"], check=True,
                                     capture_output=True).stdout)
    found = []

    def walk(node):
        if node.get("app_id") or node.get("window_properties"):
            found.append(node)
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
    walk(tree)
    return found


def wait_for(condition, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return False


def has_window(title):
    return any(w.get("name") == title for w in tree_windows())


def median_ms(values):
    return statistics.median(values) * 1000.0


# sway's window events with the time each arrived.
events = queue.Queue()
watcher = subprocess.Popen(["swaymsg", "-r", "-m", "-t", "subscribe", '["window"]'],
                           stdout=subprocess.PIPE)


def read_events():
    # Events come one after another with no line end between them: read what has come.
    decoder = json.JSONDecoder()
    buffer = ""
    while True:
        chunk = os.read(watcher.stdout.fileno(), 65536)
        if not chunk:
            return
        buffer += chunk.decode()
        while True:
            buffer = buffer.lstrip()
            try:
                event, end = decoder.raw_decode(buffer)
            except ValueError:
                break
            buffer = buffer[end:]
            if os.environ.get("BENCH_DEBUG"):
                c = event.get("container", {})
                print(event.get("change"), c.get("app_id"), c.get("name"), c.get("fullscreen_mode"), file=sys.stderr)
            events.put((time.monotonic(), event))


threading.Thread(target=read_events, daemon=True).start()


def next_event(matches, timeout=60.0):
    end = time.monotonic() + timeout
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return None
        try:
            at, event = events.get(timeout=left)
        except queue.Empty:
            return None
        if matches(event):
            return at, event


def is_failure(event):
    return event.get("container", {}).get("name") == "Screen not captured"


def is_cover(event):
    c = event.get("container", {})
    return (event.get("change") in ("new", "fullscreen_mode", "focus") and
            c.get("app_id") == "pictarra" and c.get("fullscreen_mode", 0) != 0)


# The program, with its home window and the notice about the shortcut answered.
app = subprocess.Popen([pictarra], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
if not wait_for(lambda: has_window("Pictarra")):
    sys.exit("the program showed no window")
time.sleep(1.5)
if has_window("Shortcut unavailable"):
    subprocess.run(["wtype", "-s", "200", "-k", "Return"], check=True)
    wait_for(lambda: not has_window("Shortcut unavailable"))
time.sleep(1.0)

# The portal's round trip alone: a bare Screenshot request until its Response.
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
portal = bus.get_object("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop")
sender = bus.get_unique_name()[1:].replace(".", "_")
loop = GLib.MainLoop()


def portal_trip(n):
    token = "bench%d" % n
    path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender, token)
    answered = {}

    def on_response(response, results):
        answered["at"] = time.monotonic()
        loop.quit()
    match = bus.add_signal_receiver(on_response, "Response", "org.freedesktop.portal.Request",
                                    "org.freedesktop.portal.Desktop", path)
    start = time.monotonic()
    portal.Screenshot("", {"handle_token": token, "interactive": False},
                      dbus_interface="org.freedesktop.portal.Screenshot")
    timer = GLib.timeout_add_seconds(120, loop.quit)
    loop.run()
    match.remove()
    if "at" not in answered:
        sys.exit("the portal did not answer within 120 s")
    GLib.source_remove(timer)
    return answered["at"] - start


def grim_once():
    start = time.monotonic()
    subprocess.run(["grim", "-o", output, os.path.join(os.environ.get("TMPDIR", "/tmp"),
                                                        "grim.png")], check=True)
    return time.monotonic() - start


def cover_once():
    while not events.empty():
        events.get()
    start = time.monotonic()
    subprocess.Popen([pictarra, "--capture"])
    shown = next_event(lambda e: is_cover(e) or is_failure(e))
    if not shown:
        sys.exit("no cover within 60 s")
    if is_failure(shown[1]):
        # The program gave up on the portal (it waits 10 s): answered, and counted apart.
        time.sleep(0.3)
        subprocess.run(["wtype", "-s", "200", "-k", "Return"], check=True)
        wait_for(lambda: not has_window("Screen not captured"))
        time.sleep(0.5)
        return None
    cover_id = shown[1]["container"]["id"]
    time.sleep(0.3)
    subprocess.run(["wtype", "-s", "200", "-k", "Escape"], check=True)
    if not next_event(lambda e: e.get("change") == "close" and
                      e.get("container", {}).get("id") == cover_id):
        sys.exit("the cover did not close")
    time.sleep(0.5)
    return shown[0] - start


# Taken in turns, so that the load of a busy machine falls on all three alike.
cover_once()  # the first capture also loads what the program loads once
covers, trips, grims = [], [], []
failures = 0
for n in range(repetitions):
    cover = cover_once()
    if cover is None:
        failures += 1
    else:
        covers.append(cover)
    trips.append(portal_trip(n))
    grims.append(grim_once())

app.terminate()
app.wait(10)

if failures:
    print("captures that failed (the portal took over 10 s): %d of %d" % (failures, repetitions))
trip, grim = median_ms(trips), median_ms(grims)
if covers:
    cover = median_ms(covers)
    print("trigger -> cover painted  %7.0f ms  (runs: %s)" % (cover, " ".join(
        "%.0f" % (c * 1000) for c in covers)))
print("  portal round trip       %7.0f ms  (bare request, the desktop's share; runs: %s)" % (
    trip, " ".join("%.0f" % (t * 1000) for t in trips)))
if covers:
    print("  the rest (program)      %7.0f ms  (command, reading the picture, first frame)"
          % (cover - trip))
print("grim -o %s            %7.0f ms  (runs: %s)" % (output, grim, " ".join(
    "%.0f" % (g * 1000) for g in grims)))
if covers:
    print("ratio cover / grim        %7.2f" % (cover / grim))
watcher.terminate()
if not covers:
    sys.exit("no capture showed a cover")
