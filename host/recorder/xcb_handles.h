#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace pictarra::recorder {

struct XcbFree
{
    void operator()(void *p) const { std::free(p); }
};
// xcb replies and errors are malloc'ed by the library.
template<typename T> using XcbReply = std::unique_ptr<T, XcbFree>;

struct XcbDisconnect
{
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};
using XcbConnectionPtr = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

// A new connection to $DISPLAY; null when it cannot be opened. `screen` receives the default
// screen's root, when asked for.
XcbConnectionPtr ConnectToDisplay(xcb_screen_t **screen = nullptr);

} // namespace pictarra::recorder
