/*
 * Draws the outline as up to four separate windows on an X connection of its own. Show starts from
 * a clean state through Hide, opens the connection, computes the strips around the area and
 * creates each one; Recolour repaints those that exist, and Hide destroys them and closes the
 * connection. Each of these ends its drawing with Sync, so the change has reached the server when
 * the call returns. The screen pointer belongs to the connection's data and is valid only as long
 * as that is open.
 */
#include "host/recorder/recording_border.h"

#include <xcb/shape.h>

#include <bit>
#include <cstring>
#include <string>

namespace pictarra::recorder {

namespace {

// Out of 255, so about 92 percent opaque.
constexpr uint8_t kOpacity = 235;

xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    // The zero asks the server to create the atom if it does not exist yet, so none is returned
    // only when the request fails.
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

const xcb_visualtype_t *RootVisual(const xcb_screen_t *screen)
{
    // The server lists visuals grouped by depth, so both levels are searched for the one the root
    // window uses; its masks tell how a pixel is laid out.
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem;
         xcb_depth_next(&depth)) {
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == screen->root_visual) {
                return visual.data;
            }
        }
    }
    return nullptr;
}

// Fits an 8-bit value into the bits of a mask. For red 229 and mask 0xF800 the shift is 11 and the
// width 5 bits: 229 >> 3 is 28, and 28 << 11 gives 0xE000. With mask 0xFF0000 the value keeps all
// its bits and becomes 0xE50000.
uint32_t Channel(uint8_t value, uint32_t mask)
{
    // An empty mask would give a shift of 32, which is undefined for a 32-bit value.
    if (mask == 0) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const uint32_t scaled =
        bits >= 8 ? uint32_t(value) << (bits - 8) : uint32_t(value) >> (8 - bits);
    return (scaled << shift) & mask;
}

} // namespace

RecordingBorder::~RecordingBorder()
{
    Hide();
}

uint32_t RecordingBorder::Pixel(Colour colour) const
{
    const xcb_visualtype_t *visual = RootVisual(screen);
    if (!visual) {
        return screen->white_pixel;
    }
    return Channel(colour.red, visual->red_mask) | Channel(colour.green, visual->green_mask) |
        Channel(colour.blue, visual->blue_mask);
}

void RecordingBorder::Show(const ScreenRect &rect, Colour colour, int t)
{
    Hide();
    // The connection is this border's "window class": when it cannot be opened, there are no
    // strips and the next Show tries again.
    connection = ConnectToDisplay(&screen);
    if (!connection) {
        return;
    }
    hasColour = true;
    const int64_t w = rect.Width();
    const int64_t h = rect.Height();
    // With a thickness of 4, an area 8 pixels wide gets no strips and one 9 pixels wide does.
    if (2 * int64_t(t) >= w || 2 * int64_t(t) >= h) {
        return;
    }
    xcb_connection_t *c = connection.get();
    const xcb_atom_t opacityAtom = Atom(c, "_NET_WM_WINDOW_OPACITY");
    const xcb_atom_t cardinal = XCB_ATOM_CARDINAL;
    // Scales 0..255 to the full 32-bit range: 235 becomes 0xEBEBEBEB. The product needs 64 bits
    // before the division.
    const uint32_t opacity = uint32_t(uint64_t(0xFFFFFFFFu) * kOpacity / 255);
    // WM_CLASS holds two strings, each ended by a null: twice 23 characters plus one makes 48.
    // Without the explicit length the string would end at the first null.
    const std::string wmClass("PictarraRecordingBorder\0PictarraRecordingBorder\0", 48);

    struct Geometry
    {
        int64_t x, y, width, height;
    };
    // For an area of 640 by 480 at (100, 200) and a thickness of 4, the top strip is 648 by 4 at
    // (96, 196) and the left one 4 by 480 at (96, 200).
    const Geometry geometry[4] = {
        { rect.left - t, int64_t(rect.top) - t, w + 2 * t, t }, // top
        { rect.left - t, rect.bottom, w + 2 * t, t }, // bottom
        { rect.left - t, rect.top, t, h }, // left
        { rect.right, rect.top, t, h }, // right
    };
    const uint32_t pixel = Pixel(colour);
    for (int i = 0; i < 4; ++i) {
        const Geometry &g = geometry[i];
        // Beyond the protocol's 16-bit coordinates a strip cannot be placed: leave it out.
        if (g.x < INT16_MIN || g.x > INT16_MAX || g.y < INT16_MIN || g.y > INT16_MAX ||
            g.width > UINT16_MAX || g.height > UINT16_MAX) {
            continue;
        }
        const xcb_window_t window = xcb_generate_id(c);
        // In the order of the mask's bits: the background pixel, then override-redirect, which
        // keeps the window manager from placing or decorating the strip.
        const uint32_t values[] = { pixel, 1 };
        // Waits for the server's verdict on this window, so a refused strip is skipped and its
        // slot stays 0 while the others are still made.
        XcbReply<xcb_generic_error_t> error(xcb_request_check(
            c,
            xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(g.x),
                                      int16_t(g.y), uint16_t(g.width), uint16_t(g.height), 0,
                                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values)));
        if (error) {
            continue;
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.data());
        if (opacityAtom != XCB_ATOM_NONE) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, opacityAtom, cardinal, 32, 1,
                                &opacity);
        }
        // An empty input region: every click goes to whatever lies below.
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                             window, 0, 0, 0, nullptr);
        // Mapped only after the input region is empty, so the strip takes no click even at the
        // moment it appears.
        xcb_map_window(c, window);
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        strips[size_t(i)] = window;
    }
    Sync();
}

void RecordingBorder::Recolour(Colour colour)
{
    if (!hasColour || !connection) {
        return;
    }
    xcb_connection_t *c = connection.get();
    const uint32_t pixel = Pixel(colour);
    for (const xcb_window_t window : strips) {
        if (window) {
            xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, &pixel);
            // A new background pixel does not repaint by itself. Clearing with zero width and
            // height covers the whole window and fills it with the new colour.
            xcb_clear_area(c, 0, window, 0, 0, 0, 0);
            // Pausing and resuming keep the outline above windows raised meanwhile.
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        }
    }
    Sync();
}

void RecordingBorder::Sync()
{
    // A round trip: once it returns, the server has carried out everything sent before, so a
    // caller looking at the screen next never sees the outline in its old state.
    XcbReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(
        connection.get(), xcb_get_input_focus(connection.get()), nullptr));
}

void RecordingBorder::Hide()
{
    if (connection) {
        for (xcb_window_t &window : strips) {
            if (window) {
                xcb_destroy_window(connection.get(), window);
                window = 0;
            }
        }
        // Waits until the strips are really gone from the server before the connection is closed.
        Sync();
    }
    strips = {};
    connection.reset();
    screen = nullptr;
    hasColour = false;
}

} // namespace pictarra::recorder
