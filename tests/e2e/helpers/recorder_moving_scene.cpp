// A moving picture for recordings: colour bars sliding sideways and a white square crossing
// them, redrawn by the X server itself (filled rectangles) so that the helper costs almost no
// CPU next to the recorder under test.
//   recorder_moving_scene X Y WIDTH HEIGHT [FPS]
// Prints "shown" once the window is on screen; runs until it is killed.
#include "scene_window.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

// Reads the area and an optional frame rate, maps the scene window and repaints it until the X
// connection breaks. Each pass drains waiting events, lays the bars over the whole area, puts the
// square on top, flushes and sleeps until the next deadline. Positions come from the frame counter
// alone, so nothing has to be erased between frames.
int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT [FPS]\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    const int fps = argc > 5 ? std::atoi(argv[5]) : 60;
    if (width <= 0 || height <= 0 || fps <= 0) {
        return 2;
    }

    const SceneWindow scene = CreateSceneWindow(x, y, width, height);
    if (!scene.c) {
        return 1;
    }
    xcb_connection_t *c = scene.c;
    xcb_screen_t *screen = scene.screen;
    const xcb_window_t window = scene.window;
    xcb_map_window(c, window);
    xcb_flush(c);

    const uint32_t palette[] = { 0xE04040, 0x40C040, 0x4060E0, 0xE0C040, 0x40C0C0, 0xC040C0 };
    std::vector<xcb_gcontext_t> pens;
    for (const uint32_t colour : palette) {
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, &colour);
        pens.push_back(gc);
    }
    const xcb_gcontext_t white = xcb_generate_id(c);
    xcb_create_gc(c, white, window, XCB_GC_FOREGROUND, &screen->white_pixel);

    bool reported = false;
    const int bar = 64;
    const auto period = std::chrono::microseconds(1'000'000 / fps);
    auto next = std::chrono::steady_clock::now();
    for (long frame = 0;; ++frame) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7F) == XCB_EXPOSE && !reported) {
                reported = true;
                std::printf("shown\n");
                std::fflush(stdout);
            }
            std::free(event);
        }
        // A null event means an empty queue or a lost connection, so the loop needs this check to
        // end.
        if (xcb_connection_has_error(c)) {
            return 1;
        }
        const int shift = int((frame * 8) % (bar * int(std::size(palette))));
        // Shift is at most 376, so starting 384 pixels to the left keeps the left edge covered.
        for (int left = -bar * int(std::size(palette)); left < width; left += bar) {
            // The added 64 bars keep the dividend positive, since a negative remainder would index
            // outside the pens. Left = -384 gives 58 % 6 = 4, the same pen as left = 0, so the
            // wrap of shift does not show.
            const int index = ((left + bar * 64) / bar) % int(std::size(palette));
            const xcb_rectangle_t r { int16_t(left + shift), 0, uint16_t(bar), uint16_t(height) };
            xcb_poly_fill_rectangle(c, window, pens[size_t(index)], 1, &r);
        }
        const int side = std::max(16, height / 8);
        const int travel = std::max(1, width - side);
        const xcb_rectangle_t square { int16_t((frame * 12) % travel),
                                       int16_t(height / 2 - side / 2), uint16_t(side),
                                       uint16_t(side) };
        xcb_poly_fill_rectangle(c, window, white, 1, &square);
        xcb_flush(c);
        // Stepping the deadline, not the current time, lets a late frame be caught up.
        next += period;
        std::this_thread::sleep_until(next);
    }
}
