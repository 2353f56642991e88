/*
 * Reads and changes top-level windows over a raw xcb connection. There are two routes for window
 * state: before a window is managed its property is edited directly, and afterwards a client
 * message to the root window asks the window manager to make the change. The calls that change
 * something flush at the end, because xcb buffers requests, while the queries wait for their
 * reply.
 */
#include "plugins/x11/ewmh.h"

#include "plugins/x11/xcb_util.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pictarra::plugins::x11 {

namespace {

// The window manager listens on the root with these masks, so a message sent with them reaches it.
constexpr uint32_t kClientMessageMask =
    XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;

void sendToRoot(xcb_connection_t *c, xcb_window_t window, xcb_atom_t type,
                const std::array<uint32_t, 5> &data)
{
    xcb_client_message_event_t event;
    // Zeroed first so that no uninitialised bytes, such as the sequence field, go out with the
    // event.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(c, 0, rootWindow(c), kClientMessageMask, reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

} // namespace

bool isMapped(xcb_connection_t *c, xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // A window that no longer exists yields no reply and counts as unmapped.
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

// Reads the current list, edits it in memory and writes it back whole, so states that are not
// named here survive.
void setStateProperty(xcb_connection_t *c, xcb_window_t window,
                      const std::vector<const char *> &states, bool on)
{
    const xcb_atom_t property = internAtom(c, "_NET_WM_STATE");
    if (property == XCB_ATOM_NONE)
        return;
    std::vector<xcb_atom_t> atoms;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr));
    // A property that was never set comes back with another type and format, which leaves the list
    // empty.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        // The length is in bytes and an atom takes four, so a value of 8 bytes holds 2 atoms.
        atoms.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }
    for (const char *name : states) {
        const xcb_atom_t state = internAtom(c, name);
        // Looking first keeps an atom from being added twice, and removing one that is absent
        // changes nothing.
        const auto it = std::find(atoms.begin(), atoms.end(), state);
        if (on && it == atoms.end())
            atoms.push_back(state);
        else if (!on && it != atoms.end())
            atoms.erase(it);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        uint32_t(atoms.size()), atoms.data());
    xcb_flush(c);
}

void requestStateChange(xcb_connection_t *c, xcb_window_t window,
                        const std::vector<const char *> &states, bool on)
{
    const xcb_atom_t type = internAtom(c, "_NET_WM_STATE");
    if (type == XCB_ATOM_NONE || states.empty())
        return;
    // One message carries at most two properties.
    for (size_t i = 0; i < states.size(); i += 2) {
        const uint32_t first = internAtom(c, states[i]);
        // With three states the loop sends two messages, and the second carries 0 in its unused
        // slot.
        const uint32_t second = i + 1 < states.size() ? internAtom(c, states[i + 1]) : 0;
        sendToRoot(c, window, type, { on ? 1u : 0u, first, second, 1u, 0u });
    }
}

void requestActivation(xcb_connection_t *c, xcb_window_t window)
{
    const xcb_atom_t type = internAtom(c, "_NET_ACTIVE_WINDOW");
    if (type != XCB_ATOM_NONE)
        sendToRoot(c, window, type, { 2u, XCB_CURRENT_TIME, 0u, 0u, 0u });
}

std::optional<QRect> rootGeometry(xcb_connection_t *c, xcb_window_t window)
{
    // Both requests go out before either reply is awaited, so the two answers cost one wait
    // instead of two.
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto originCookie = xcb_translate_coordinates(c, window, rootWindow(c), 0, 0);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, originCookie, nullptr));
    if (!geometry || !origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

void moveResize(xcb_connection_t *c, xcb_window_t window, const QRect &rect)
{
    // A negative position wraps in the unsigned cast but keeps its bit pattern, which the server
    // reads back as signed.
    const uint32_t values[] = { uint32_t(rect.x()), uint32_t(rect.y()), uint32_t(rect.width()),
                                uint32_t(rect.height()) };
    xcb_configure_window(c, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}

void setUtf8Property(xcb_connection_t *c, xcb_window_t window, const char *name, const char *value)
{
    const xcb_atom_t property = internAtom(c, name);
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    // Format 8 makes the length a count of bytes, without the terminating zero.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, utf8, 8,
                        uint32_t(std::strlen(value)), value);
    xcb_flush(c);
}

} // namespace pictarra::plugins::x11
