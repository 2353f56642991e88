#pragma once

#include <QString>

namespace pictarra::host {

// In a Wayland session Pictarra runs on Qt's Wayland platform unless the user picked one; picked
// xcb (XWayland) is kept, and the user is told once what it means.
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
