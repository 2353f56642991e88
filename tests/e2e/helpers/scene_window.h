#pragma once

// The window every recording scene draws in: borderless (override-redirect, so no window manager
// moves or decorates it), black until drawn, at a fixed place of the screen. Not mapped yet.
#include <xcb/xcb.h>

#include <cstdint>

struct SceneWindow
{
    xcb_connection_t *c = nullptr; // none when the display cannot be reached
    xcb_screen_t *screen = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
};

inline SceneWindow CreateSceneWindow(int x, int y, int width, int height)
{
    SceneWindow scene;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return scene;
    }
    scene.c = c;
    scene.screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    scene.window = xcb_generate_id(c);
    const uint32_t values[] = { scene.screen->black_pixel, 1, XCB_EVENT_MASK_EXPOSURE };
    xcb_create_window(c, XCB_COPY_FROM_PARENT, scene.window, scene.screen->root, int16_t(x),
                      int16_t(y), uint16_t(width), uint16_t(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, scene.screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    return scene;
}
