#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace pictarra::plugins::x11 {

// xcb hands out replies and errors allocated with malloc; the caller frees them.
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T> using Reply = std::unique_ptr<T, FreeDeleter>;
using Error = Reply<xcb_generic_error_t>;

// Qt's own connection to the X server; null when the application does not run on xcb.
xcb_connection_t *connection();

// Root window of the connection's first screen (the display the program was started on).
xcb_window_t rootWindow(xcb_connection_t *c);
xcb_screen_t *firstScreen(xcb_connection_t *c);

// XCB_ATOM_NONE when the atom cannot be created (or does not exist and onlyIfExists is set).
xcb_atom_t internAtom(xcb_connection_t *c, const char *name, bool onlyIfExists = false);

// Sends a checked request's cookie to the server and reports whether it was accepted.
bool succeeded(xcb_connection_t *c, xcb_void_cookie_t cookie);

} // namespace pictarra::plugins::x11
