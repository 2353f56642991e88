#pragma once

#include "app/controls/toolbar/toolbar_placement.h"
#include "tests/e2e/support/process.h"
#include "tests/e2e/wayland/wayland_desktop.h"

#include <QImage>
#include <QProcessEnvironment>
#include <QRect>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pictarra::e2e {

// Every window the desktop shows besides the program's home window and editor (which share their
// title): the save dialog, whoever draws it, and its questions.
std::vector<SwayWindow> dialogs();
// The windows' app ids, titles and states, for a failure message.
std::string describe(const std::vector<SwayWindow> &windows);
// Waits for the save dialog, gives it the keyboard as a user would, replaces the suggested name
// with `path` and presses Enter.
::testing::AssertionResult answerSaveDialog(const QString &path);

// The program on the one-output Wayland desktop, driven as a user drives it: started with its
// home window up and its start-up notices answered, a capture from the home window, a region
// dragged out on the frozen cover, the editor's bar.
class WaylandProgram : public ::testing::Test
{
protected:
    static const QString kOutput;

    void start(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
    // The home window's "Capture region" button: centred in its card.
    void clickCapture();
    // From the home window: the capture, the cover with the frozen picture under the scrim, and
    // `region` dragged out and shown untouched.
    void captureRegion(const QImage &frozen, const QRect &region);
    // The middle of the editor bar's button for `entry` with `region` selected.
    QPoint barButton(const QRect &region, app::ToolbarEntry entry) const;
    bool waitUntilCoverShown();
    bool waitUntilCoverCloses();

    std::unique_ptr<ChildProcess> app;
};

} // namespace pictarra::e2e
