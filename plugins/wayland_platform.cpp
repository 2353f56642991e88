/*
 * Detects Wayland from Qt's platform name and creates the portal screen grabber.
 */
#include "plugins/wayland_platform.h"

#include "plugins/screen/portal_screen_grabber.h"

#include <QGuiApplication>

namespace pictarra::plugins {

bool runsOnWayland()
{
    // A prefix match, so "wayland-egl" counts too.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

std::unique_ptr<ScreenGrabber> createPortalScreenGrabber()
{
    return std::make_unique<PortalScreenGrabber>();
}

} // namespace pictarra::plugins
