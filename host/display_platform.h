#pragma once

#include <QString>

namespace pictarra::host {

// Pictarra captures through X11. In a Wayland session with an X server at hand (XWayland) it runs
// on the xcb platform unless the user picked one, and says once what that means.
struct DisplayChoice
{
    // What to tell the user about this session; empty when there is nothing to say.
    QString notice;
};

// Must run before the QApplication exists.
DisplayChoice chooseDisplayPlatform();

// Shows the notice without blocking the start, the first time only (a marker file remembers it).
void showDisplayNoticeOnce(const DisplayChoice &choice);

} // namespace pictarra::host
