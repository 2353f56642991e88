/*
 * Answers from the Qt platform name first, and on X11 from whether some client owns the
 * compositing selection of the screen in use. Nothing is cached, so a compositor that starts or
 * stops changes what the next call returns.
 */
#include "plugins/x11/compositing.h"

#include "plugins/x11/xcb_util.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string>

namespace pictarra::plugins {

bool translucentWindowsShowThrough()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    if (platform != QLatin1String("xcb"))
        return true; // Wayland compositors always composite
    xcb_connection_t *c = x11::connection();
    if (!c)
        return false;
    // ":0.1" names screen 1; the default screen is 0.
    int screenNumber = 0;
    const std::string display = qgetenv("DISPLAY").toStdString();
    // The dot counts when it follows the last colon: ":0.1" gives 1, while in "host.lan:0" the dot
    // belongs to the host name and the number stays 0.
    if (const auto dot = display.rfind('.'); dot != std::string::npos && dot > display.rfind(':'))
        screenNumber = std::atoi(display.c_str() + dot + 1);
    const std::string selection = "_NET_WM_CM_S" + std::to_string(screenNumber);
    const xcb_atom_t atom = x11::internAtom(c, selection.c_str());
    if (atom == XCB_ATOM_NONE)
        return false;
    x11::Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace pictarra::plugins
