/*
 * Takes the program through a capture on one output: starting it, clicking in its home window,
 * checking the cover's pixels, dragging out a region and answering the save dialog. State is read
 * back from sway and grim, and most steps wait for the desktop to catch up before more input is
 * sent. The home window and the cover share the title "Pictarra", so they are told apart by their
 * full-screen and visible flags. start has to come before the other steps, which look for that
 * window.
 */
#include "tests/e2e/wayland/wayland_program.h"

#include "tests/e2e/support/cover_pixels.h"
#include "tests/e2e/support/wait.h"

using namespace std::chrono_literals;

namespace pictarra::e2e {

namespace {

// The scrim's blend rounds either way.
bool near(QRgb a, QRgb b)
{
    // Each channel is judged alone: 100 against 102 passes, 100 against 103 does not.
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
        std::abs(qBlue(a) - qBlue(b)) <= 2;
}

} // namespace

// Windows of other programs are included, which lets answerSaveDialog report a dialog that is not
// the program's own.
std::vector<SwayWindow> dialogs()
{
    std::vector<SwayWindow> shown = swayWindows();
    std::erase_if(shown, [](const SwayWindow &w) { return !w.visible || w.name == "Pictarra"; });
    return shown;
}

std::string describe(const std::vector<SwayWindow> &windows)
{
    std::string text;
    // Each entry begins with a space, so it can follow a message's colon directly.
    for (const SwayWindow &w : windows)
        text += " [" + w.appId.toStdString() + " \"" + w.name.toStdString() + "\" on " +
            w.output.toStdString() + (w.visible ? " visible" : "") +
            (w.focused ? " focused" : "") + "]";
    return text;
}

::testing::AssertionResult answerSaveDialog(const QString &path)
{
    if (!waitUntil([] { return dialogs().size() == 1; }))
        return ::testing::AssertionFailure() << "no save dialog; windows:" << describe(swayWindows());
    const SwayWindow dialog = dialogs().front();
    if (dialog.appId != "pictarra")
        return ::testing::AssertionFailure()
            << "the save dialog is not the program's own:" << describe(dialogs());
    // Its buttons within reach on a monitor with little room (a scale of 2 halves it).
    const QRect output = outputRect(dialog.output);
    // Both rectangles are in logical pixels, so no scale has to be applied.
    if (!output.contains(dialog.rect))
        return ::testing::AssertionFailure()
            << "the save dialog (" << dialog.rect.x() << ", " << dialog.rect.y() << ", "
            << dialog.rect.width() << " x " << dialog.rect.height() << ") does not fit "
            << dialog.output.toStdString();
    // sway shows a dialog over the full-screen window it belongs to but leaves the keyboard with
    // that window (and only marks the dialog urgent when asked to activate it): a user clicks
    // into the dialog first. Its margin takes the click without moving the focus from the name.
    if (!dialog.focused && !pointerClick(dialog.rect.topLeft() + QPoint(3, 3)))
        return ::testing::AssertionFailure() << "no click";
    // wtype's keys go to whichever window has the focus, so nothing is typed until the dialog has
    // it.
    if (!waitUntil([] { return dialogs().size() == 1 && dialogs().front().focused; }))
        return ::testing::AssertionFailure()
            << "the save dialog did not take the keyboard; windows:" << describe(swayWindows());
    // Ctrl+A selects the suggested name, so the path replaces it, and Return accepts. Success
    // means the keys were sent; the caller still waits for the file.
    if (!pressKey("a", "ctrl") || !typeText(path) || !pressKey("Return"))
        return ::testing::AssertionFailure() << "wtype failed";
    return ::testing::AssertionSuccess();
}

const QString WaylandProgram::kOutput = QStringLiteral("HEADLESS-1");

void WaylandProgram::start(QProcessEnvironment environment)
{
    app = std::make_unique<ChildProcess>(pictarraPath(), QStringList {}, environment);
    app->captureErrors();
    ASSERT_TRUE(app->start()) << app->errorString().toStdString();
    // With no tray on this desktop, the home window opens at start.
    ASSERT_TRUE(waitUntil([] { return swayWindow("pictarra", "Pictarra").has_value(); }))
        << "no home window";
    // A notice about the shortcut may come with it; it is answered, not looked at.
    staysTrue([] { return !swayWindow("pictarra", "Shortcut unavailable"); }, 1500ms);
    // The notice is optional. If it came, its closing is awaited, since dialogs() would otherwise
    // count it.
    if (swayWindow("pictarra", "Shortcut unavailable")) {
        ASSERT_TRUE(pressKey("Return"));
        ASSERT_TRUE(waitUntil([] { return !swayWindow("pictarra", "Shortcut unavailable"); }));
    }
}

void WaylandProgram::clickCapture()
{
    const std::optional<SwayWindow> home = swayWindow("pictarra", "Pictarra");
    ASSERT_TRUE(home);
    // Measured from the window's centre, so it holds wherever sway places the window. A home
    // window at (400, 200) of 480x320 has its centre at (639, 359) and is clicked at (639, 421).
    ASSERT_TRUE(pointerClick(home->rect.center() + QPoint(0, 62)));
}

// `frozen` must be grabbed before the call. Its pixels are addressed with the output's logical
// coordinates, which are also given to the pointer, so the output must be at scale 1 and at the
// layout's origin.
void WaylandProgram::captureRegion(const QImage &frozen, const QRect &region)
{
    const QRect output = outputRect(kOutput);
    ASSERT_NO_FATAL_FAILURE(clickCapture());
    ASSERT_TRUE(waitUntilCoverShown()) << "no cover";
    EXPECT_EQ(swayWindow("pictarra", "Pictarra")->rect, output);
    const QRegion dimmed = QRegion(QRect(QPoint(), output.size())) - hintArea(output.size());
    const bool coverShown = waitUntil([&] {
        const QImage shown = grimOutput(kOutput);
        // Samples every fifth column and seventh row of each rectangle; one wrong pixel makes
        // waitUntil look at a new screenshot.
        for (const QRect &r : dimmed)
            for (int y = r.top(); y <= r.bottom(); y += 7)
                for (int x = r.left(); x <= r.right(); x += 5)
                    if (!near(shown.pixel(x, y), dimmedPixel(frozen.pixel(x, y))))
                        return false;
        return true;
    });
    ASSERT_TRUE(coverShown) << "the cover does not show the frozen picture";
    // QRect's bottomRight is the last pixel inside, so the drag ends one further: x 100 and width
    // 301 end at 401.
    ASSERT_TRUE(pointerDrag(region.topLeft(), region.bottomRight() + QPoint(1, 1)));
    ASSERT_TRUE(waitUntil([&] {
        // Inside the region the picture is no longer dimmed, so equality is exact here, without
        // the tolerance of near.
        const QRect inside = untouchedInside(region);
        return grimOutput(kOutput).copy(inside) == frozen.copy(inside);
    })) << "the region does not show the frozen pixels";
}

QPoint WaylandProgram::barButton(const QRect &region, app::ToolbarEntry entry) const
{
    const QSizeF screen(outputRect(kOutput).size());
    const app::ToolbarPlacement placement =
        app::placeToolbar(QRectF(region), screen, app::ToolbarPanel::none, false);
    // The placement comes from the program's own layout code, so the point follows the bar. With
    // the bar at (500, 100) and a row top of 40, it is (524, 159). `entry` must have a row.
    return (placement.bar.topLeft() + QPointF(24, *app::toolbarRowTop(entry, false) + 19))
        .toPoint();
}

bool WaylandProgram::waitUntilCoverShown()
{
    // The title alone would also match the home window; only the cover is full-screen.
    return waitUntil([] {
        const auto cover = swayWindow("pictarra", "Pictarra");
        return cover && cover->fullScreen && cover->visible;
    });
}

bool WaylandProgram::waitUntilCoverCloses()
{
    // A hidden window counts as closed, as does one that is gone.
    return waitUntil([] {
        const auto w = swayWindow("pictarra", "Pictarra");
        return !w || !w->visible;
    });
}

} // namespace pictarra::e2e
