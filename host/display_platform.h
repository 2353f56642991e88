#pragma once

#include <QString>

namespace pictarra::host {

// Pictarra captures through X11. In a Wayland session with an X server at hand (XWayland) it runs
// on the xcb platform unless the user picked one, and says once what that means.
struct DisplayChoice
{
    // What to tell the user about this session; empty when there is nothing to say.
    QString notice;
    // Whether QT_QPA_PLATFORM was set here (and should not reach the programs we start).
    bool platformForced = false;
};

// Must run before the QApplication exists.
DisplayChoice chooseDisplayPlatform();

// Run once the QApplication exists: programs started from here (a browser opened for a link)
// choose their own platform again.
void restoreDisplayEnvironment(const DisplayChoice &choice);

// Shows the notice without blocking the start, the first time only (a marker file remembers it).
void showDisplayNoticeOnce(const DisplayChoice &choice);

} // namespace pictarra::host
