#pragma once

#include "plugins/screen/screen_grabber.h"

#include <memory>

namespace pictarra::plugins {

// Whether the application runs on Qt's Wayland platform (a Wayland session not forced onto
// XWayland). Needs the QGuiApplication.
bool runsOnWayland();

// The Wayland back ends. The window manager, tray, clipboard, file selector and URL launcher
// are the Qt ones of x11_platform.h, whose X11 parts stand aside without an X connection; the
// global shortcut has none of its own here.
std::unique_ptr<ScreenGrabber> createPortalScreenGrabber();

} // namespace pictarra::plugins
