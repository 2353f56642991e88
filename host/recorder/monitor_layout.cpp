/*
 * Connects to the X server and takes one snapshot of its monitors and pointer. The connection
 * comes first, and the screen found with it supplies a root window for the query. Monitors come
 * from RandR where possible, and otherwise the root window's geometry stands in as a single one.
 */
#include "host/recorder/monitor_layout.h"

#include "host/recorder/xcb_handles.h"

#include <xcb/randr.h>

namespace pictarra::recorder {

// The screen handed out points into the connection's own setup data, so it is valid only while the
// returned connection lives.
XcbConnectionPtr ConnectToDisplay(xcb_screen_t **screen)
{
    int screenNumber = 0;
    XcbConnectionPtr connection(xcb_connect(nullptr, &screenNumber));
    // xcb_connect reports failure through the connection's error state, not through a null
    // pointer.
    if (!connection || xcb_connection_has_error(connection.get())) {
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    if (!it.rem) {
        return nullptr;
    }
    if (screen) {
        *screen = it.data;
    }
    return connection;
}

std::optional<MonitorLayout> QueryMonitorLayout(xcb_connection_t *c, xcb_window_t root)
{
    // All three requests go out before the first reply is awaited, so they share one round trip.
    const auto pointerCookie = xcb_query_pointer(c, root);
    const auto geometryCookie = xcb_get_geometry(c, root);
    const auto versionCookie = xcb_randr_query_version(c, 1, 5);
    XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, pointerCookie, nullptr));
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    XcbReply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, versionCookie, nullptr));
    // A missing version reply is tolerated here: it only leads to the single-monitor fallback.
    if (!pointer || !geometry) {
        return std::nullopt;
    }
    MonitorLayout layout;
    layout.pointer = { pointer->root_x, pointer->root_y };

    const bool hasMonitors = version &&
        (version->major_version > 1 ||
         (version->major_version == 1 && version->minor_version >= 5));
    if (hasMonitors) {
        // The 1 asks for active monitors only.
        XcbReply<xcb_randr_get_monitors_reply_t> reply(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t &m = *it.data;
                if (m.width == 0 || m.height == 0) {
                    continue;
                }
                layout.monitors.push_back(
                    { ScreenRect { m.x, m.y, m.x + m.width, m.y + m.height }, m.primary != 0 });
            }
        }
    }
    // Reached without RandR 1.5, after a failed reply or when each monitor had a zero side, so a
    // returned layout has at least one monitor.
    if (layout.monitors.empty()) {
        layout.monitors.push_back({ ScreenRect { 0, 0, geometry->width, geometry->height }, true });
    }
    return layout;
}

} // namespace pictarra::recorder
