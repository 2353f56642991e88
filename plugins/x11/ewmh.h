#pragma once

#include <QRect>

#include <xcb/xcb.h>

#include <optional>
#include <vector>

namespace pictarra::plugins::x11 {

// Map state as the server sees it: true unless the window is unmapped (withdrawn or hidden).
bool isMapped(xcb_connection_t *c, xcb_window_t window);

// Adds or removes _NET_WM_STATE atoms in the window's own property; for a window that is not
// managed yet (the window manager reads it when the window is mapped).
void setStateProperty(xcb_connection_t *c, xcb_window_t window,
                      const std::vector<const char *> &states, bool on);

// Asks the window manager to add or remove _NET_WM_STATE atoms of a managed window.
void requestStateChange(xcb_connection_t *c, xcb_window_t window,
                        const std::vector<const char *> &states, bool on);

// _NET_ACTIVE_WINDOW with the pager as source.
void requestActivation(xcb_connection_t *c, xcb_window_t window);

// The window's area in root coordinates (physical pixels); none when it does not exist.
std::optional<QRect> rootGeometry(xcb_connection_t *c, xcb_window_t window);

// Asks for a new position and size in physical pixels of the root window.
void moveResize(xcb_connection_t *c, xcb_window_t window, const QRect &rect);

void setUtf8Property(xcb_connection_t *c, xcb_window_t window, const char *name, const char *value);

} // namespace pictarra::plugins::x11
