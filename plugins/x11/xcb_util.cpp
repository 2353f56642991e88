#include "plugins/x11/xcb_util.h"

#include <QGuiApplication>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace pictarra::plugins::x11 {

xcb_connection_t *connection()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_screen_t *firstScreen(xcb_connection_t *c)
{
    if (!c)
        return nullptr;
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (!setup)
        return nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (it.rem <= 0)
        return nullptr;
    return it.data;
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    xcb_screen_t *screen = firstScreen(c);
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name, bool onlyIfExists)
{
    if (!c)
        return XCB_ATOM_NONE;
    // An atom never changes while the server runs, and asking costs a round trip, which on the
    // way to showing the cover may wait behind a window manager's server grab. The connection's
    // id base tells a new connection at a reused address from the old one.
    using Key = std::tuple<xcb_connection_t *, uint32_t, std::string>;
    static std::mutex mutex;
    static std::map<Key, xcb_atom_t> known;
    const xcb_setup_t *setup = xcb_get_setup(c);
    const Key key { c, setup ? setup->resource_id_base : 0, name };
    {
        std::lock_guard lock(mutex);
        if (const auto it = known.find(key); it != known.end())
            return it->second;
    }
    const auto cookie =
        xcb_intern_atom(c, onlyIfExists ? 1 : 0, static_cast<uint16_t>(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // An atom that does not exist yet may be created later.
    if (atom != XCB_ATOM_NONE) {
        std::lock_guard lock(mutex);
        known.emplace(key, atom);
    }
    return atom;
}

bool succeeded(xcb_connection_t *c, xcb_void_cookie_t cookie)
{
    Error error(xcb_request_check(c, cookie));
    return !error;
}

} // namespace pictarra::plugins::x11
