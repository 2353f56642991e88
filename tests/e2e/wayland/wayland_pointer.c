// Moves, presses and drags a virtual pointer on a wlroots desktop, for tests on a headless
// desktop that has no pointer device.
//
//   wayland_pointer click X Y
//   wayland_pointer drag X1 Y1 X2 Y2
//
// X and Y are layout coordinates (logical pixels); the layout's size comes from the environment
// (WAYLAND_POINTER_EXTENT=WxH) because the protocol places the pointer relative to it.
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

static struct zwlr_virtual_pointer_manager_v1 *manager;
static struct wl_seat *seat;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener listener = { global, global_remove };

static uint32_t now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

static struct wl_display *display;
static struct zwlr_virtual_pointer_v1 *pointer;
static unsigned extent_w, extent_h;

static void move_to(unsigned x, unsigned y)
{
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, extent_w, extent_h);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    usleep(30000);
}

static void button(int pressed)
{
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, pressed ? 1 : 0);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    usleep(50000);
}

int main(int argc, char **argv)
{
    const char *extent = getenv("WAYLAND_POINTER_EXTENT");
    if (!extent || sscanf(extent, "%ux%u", &extent_w, &extent_h) != 2 || argc < 4) {
        fprintf(stderr, "usage: WAYLAND_POINTER_EXTENT=WxH %s click X Y | drag X1 Y1 X2 Y2\n",
                argv[0]);
        return 2;
    }
    display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wayland_pointer: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, NULL);
    wl_display_roundtrip(display);
    if (!manager) {
        fprintf(stderr, "wayland_pointer: the desktop offers no virtual pointer\n");
        return 1;
    }
    pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    // A fresh pointer device: give clients a moment to take the new capability.
    wl_display_roundtrip(display);
    usleep(200000);

    const unsigned x1 = (unsigned)atoi(argv[2]), y1 = (unsigned)atoi(argv[3]);
    move_to(x1, y1);
    if (strcmp(argv[1], "click") == 0) {
        button(1);
        button(0);
    } else if (strcmp(argv[1], "drag") == 0 && argc >= 6) {
        const unsigned x2 = (unsigned)atoi(argv[4]), y2 = (unsigned)atoi(argv[5]);
        button(1);
        for (int step = 1; step <= 8; ++step)
            move_to(x1 + (int)(x2 - x1) * step / 8, y1 + (int)(y2 - y1) * step / 8);
        button(0);
    } else {
        fprintf(stderr, "wayland_pointer: unknown action %s\n", argv[1]);
        return 2;
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
