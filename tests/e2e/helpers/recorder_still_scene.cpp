// A still picture for recordings that costs an encoder what a real desktop costs: soft colour
// gradients under fine low-contrast grain. At a sensible quality the grain mostly quantises away
// and a repeated frame costs nothing; an encoder forced to spend a bitrate on it can always
// spend more by keeping more of the grain.
//   recorder_still_scene X Y WIDTH HEIGHT
// Prints "shown" once the picture is on screen; runs until it is killed.
#include "scene_window.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        return 2;
    }

    const SceneWindow scene = CreateSceneWindow(x, y, width, height);
    if (!scene.c || scene.screen->root_depth != 24) {
        return 1;
    }
    xcb_connection_t *c = scene.c;
    const xcb_window_t window = scene.window;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);

    // The same picture on every run.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> grain(-10, 10);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const auto channel = [&](int base) {
                return uint32_t(std::clamp(base + grain(random), 0, 255));
            };
            const uint32_t r = channel(40 + 160 * column / width);
            const uint32_t g = channel(60 + 140 * row / height);
            const uint32_t b = channel(200 - 120 * (column + row) / (width + height));
            pixels[size_t(row) * size_t(width) + size_t(column)] = r << 16 | g << 8 | b;
        }
    }
    const auto draw = [&] {
        // In bands that fit a plain request.
        const int band = std::max(1, 65536 / width);
        for (int top = 0; top < height; top += band) {
            const int rows = std::min(band, height - top);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, uint16_t(width),
                          uint16_t(rows), 0, int16_t(top), 0, 24,
                          uint32_t(size_t(width) * size_t(rows) * 4),
                          reinterpret_cast<const uint8_t *>(pixels.data() + size_t(top) * width));
        }
        xcb_flush(c);
    };

    xcb_map_window(c, window);
    xcb_flush(c);
    bool reported = false;
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7F) == XCB_EXPOSE) {
            draw();
            if (!reported) {
                // The picture is complete on the server once this round trip returns.
                std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                reported = true;
                std::printf("shown\n");
                std::fflush(stdout);
            }
        }
        std::free(event);
    }
    return 0;
}
