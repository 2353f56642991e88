// The real pictarra program on the test desktop, driven and observed from outside: through the
// X server (windows, pixels, focus), XTest input, the tray and a second process start.
#include "app/controls/toolbar/toolbar_placement.h"
#include "tests/e2e/support/cover_pixels.h"
#include "tests/e2e/support/pictarra_app.h"
#include "tests/e2e/support/process.h"
#include "tests/e2e/support/root_pattern.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

using namespace pictarra::e2e;
using namespace std::chrono_literals;

namespace {

// Long enough for a wrongly shown window or a wrong exit to show up; used only for "nothing
// else happens" checks, never to wait for something expected.
constexpr auto kQuietPeriod = 1500ms;

std::string describe(const QRect &r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" +
        std::to_string(r.x()) + "+" + std::to_string(r.y());
}

// What the scrim dims around `region` (monitor pixels) once it is committed: all but the
// toolbar's glass beside it, with room for the glass's shadow.
QRegion dimmedBesideToolbar(QSize monitor, const QRect &region)
{
    const double scale = programScale();
    const QRectF logical(QPointF(region.topLeft()) / scale, QSizeF(region.size()) / scale);
    const QRectF bar = pictarra::app::placeToolbar(logical, QSizeF(monitor) / scale,
                                                   pictarra::app::ToolbarPanel::none, false)
                           .bar;
    const QRect toolbar(QRectF(bar.topLeft() * scale, bar.size() * scale).toAlignedRect());
    return dimmedAround(monitor, region) - toolbar.adjusted(-24, -24, 24, 24);
}

// The shared memory the process has in its working set (RssShmem of /proc/PID/status), in KiB;
// -1 when unreadable. The pixel buffers the program shares with the X server count here.
qint64 sharedMemoryKiB(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssShmem:"))
            return line.mid(9).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

class PictarraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        paintRootPattern(display);
        ASSERT_FALSE(pictarraPath().isEmpty()) << "PICTARRA_BIN is not set";
    }

    void startPictarra() { ASSERT_TRUE(app.start()); }

    QRect monitorAt(QPoint point)
    {
        for (const QRect &m : display.monitors())
            if (m.contains(point))
                return m;
        return QRect(QPoint(0, 0), display.screenSize());
    }

    // What the monitor shows once it stands still (a tray icon or a terminal may still be
    // painting right after they appear, and a terminal that just got the focus redraws its
    // cursor a little later): the same picture for a quarter of a second.
    QImage stillScreen(const QRect &monitor)
    {
        QImage last = display.grab(monitor);
        auto since = std::chrono::steady_clock::now();
        const bool settled = waitUntil([&] {
            QImage again = display.grab(monitor);
            if (again != last) {
                last = std::move(again);
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >= 250ms;
        });
        return settled ? last : QImage();
    }

    // Presses the shortcut (or runs `trigger`) with the pointer at `pointer` and checks the
    // cover: exactly the monitor, no decoration, showing what the screen showed before under the
    // editor's even dim (all but the hint and `notCompared`). Keeps the monitor and the picture
    // for the checks that follow.
    void captureAndCheckCover(QPoint pointer, const std::function<void()> &trigger = {},
                              const QRegion &notCompared = {})
    {
        display.movePointer(pointer);
        frozenMonitor = monitorAt(pointer);
        frozen = stillScreen(frozenMonitor);
        ASSERT_FALSE(frozen.isNull());

        if (trigger)
            trigger();
        else
            pressCaptureShortcut(display);
        const auto cover = app.waitForShownWindow(
            [&](const WindowInfo &w) { return w.geometry == frozenMonitor; });
        ASSERT_TRUE(cover) << "no window covering the monitor " << describe(frozenMonitor)
                           << "; shown: " << describeShown();
        EXPECT_EQ(display.frameGeometry(cover->id), frozenMonitor) << "the cover has a border";
        const QRegion all(QRect(QPoint(0, 0), frozenMonitor.size()));
        EXPECT_TRUE(waitForCoverPixels(display, frozenMonitor, frozen, {},
                                       all - hintArea(frozenMonitor.size()) - notCompared));
    }

    // A left-button drag through XTest, in monitor coordinates (physical pixels).
    void drag(QPoint from, QPoint to)
    {
        const QPoint origin = frozenMonitor.topLeft();
        display.movePointer(origin + from);
        display.buttonDown(1);
        for (int step = 1; step <= 8; ++step)
            display.movePointer(origin + from + (to - from) * step / 8);
        display.buttonUp(1);
    }

    // Drags out `region` (monitor coordinates) and checks that it shows the frozen pixels
    // exactly inside its glow and that everything beyond the glow is dimmed; then drags its
    // bottom-right handle and checks again.
    void selectAndResize(const QRect &region)
    {
        const QPoint end = region.topLeft() + QPoint(region.width(), region.height());
        drag(region.topLeft(), end);
        EXPECT_TRUE(waitForCoverPixels(display, frozenMonitor, frozen, untouchedInside(region),
                                       dimmedBesideToolbar(frozenMonitor.size(), region)))
            << "region " << describe(region);

        const QPoint grown(90, 60);
        drag(end, end + grown);
        const QRect resized = region.adjusted(0, 0, grown.x(), grown.y());
        EXPECT_TRUE(waitForCoverPixels(display, frozenMonitor, frozen, untouchedInside(resized),
                                       dimmedBesideToolbar(frozenMonitor.size(), resized)))
            << "resized to " << describe(resized);

        display.pressKeys({ "Escape" });
        EXPECT_TRUE(app.waitUntilHidden()) << "Esc did not hide the cover";
    }

    std::string describeShown()
    {
        std::string text;
        for (const WindowInfo &w : app.shownWindows())
            text += "[" + w.title.toStdString() + " " + describe(w.geometry) + "] ";
        return text.empty() ? "none" : text;
    }

    XDisplay display;
    PictarraApp app { display };
    QRect frozenMonitor;
    QImage frozen;
};

} // namespace

TEST_F(PictarraTest, StartsIntoTheTrayWithoutAWindow)
{
    startPictarra();
    EXPECT_NE(app.trayIcon(), 0u);
    EXPECT_TRUE(staysTrue([&] { return app.shownWindows().empty(); }, kQuietPeriod))
        << "a window was shown at start";
    EXPECT_TRUE(app.process().isRunning());
}

// The recorder and its libraries (FFmpeg, the encoders, PulseAudio) are loaded on the first
// recording call only: a program that never records does not carry them.
TEST_F(PictarraTest, NeitherTheTrayNorTheHomeWindowLoadsTheRecorder)
{
    startPictarra();
    ASSERT_EQ(app.startAgain(), 0);
    ASSERT_TRUE(app.waitForShownWindow());
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.process().pid()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("libavcodec"));
    EXPECT_FALSE(mapped.contains("libpulse"));
    EXPECT_FALSE(mapped.contains("pictarra-recorder.so"));
    EXPECT_TRUE(mapped.contains("libQt6Core")) << "the map was not read";
}

TEST_F(PictarraTest, SecondStartExitsAndOpensTheHomeWindowCentredInTheWorkArea)
{
    startPictarra();
    const QRect workArea = display.workArea();
    display.movePointer(workArea.center());

    EXPECT_EQ(app.startAgain(), 0);
    const auto home = app.waitForShownWindow();
    ASSERT_TRUE(home) << "no window after the second start";
    EXPECT_EQ(home->geometry.size(), QSize(480, 460));
    const QPoint offset = home->geometry.center() - workArea.center();
    EXPECT_LE(std::abs(offset.x()), 1) << describe(home->geometry) << " in " << describe(workArea);
    EXPECT_LE(std::abs(offset.y()), 1) << describe(home->geometry) << " in " << describe(workArea);
    EXPECT_TRUE(waitUntil([&] { return display.activeWindow() == home->id; }))
        << "the home window did not get the focus";
    EXPECT_TRUE(app.process().isRunning());
}

TEST_F(PictarraTest, SecondStartWhileShownOnlyFocusesTheWindow)
{
    startPictarra();
    ASSERT_EQ(app.startAgain(), 0);
    const auto home = app.waitForShownWindow();
    ASSERT_TRUE(home);

    // Somewhere the program would never put it by itself.
    display.requestMove(home->id, QPoint(40, 60));
    QRect moved;
    ASSERT_TRUE(waitUntil([&] {
        moved = display.geometry(home->id);
        return moved.topLeft() != home->geometry.topLeft();
    })) << "the window manager did not move the window";
    Terminal terminal(display);
    ASSERT_TRUE(terminal.open(QPoint(900, 500)));

    EXPECT_EQ(app.startAgain(), 0);
    EXPECT_TRUE(waitUntil([&] { return display.activeWindow() == home->id; }))
        << "the shown window was not focused";
    EXPECT_EQ(display.geometry(home->id), moved) << "the window was moved or resized";
    EXPECT_EQ(app.shownWindows().size(), 1u);
}

TEST_F(PictarraTest, ShortcutHeldByAnotherProgramOpensTheWarningAndLaterKeepsTheWindow)
{
    const QString warningTitle = QStringLiteral("Shortcut unavailable");
    ChildProcess holder(helperPath("e2e_grab_key"));
    ASSERT_TRUE(holder.start());
    ASSERT_TRUE(holder.waitForOutput("grabbed", kDefaultWait));

    startPictarra();
    auto warnings = [&] { return display.findViewableClients(kPictarraClass, warningTitle); };
    ASSERT_TRUE(waitUntil([&] { return !warnings().empty(); }))
        << "no \"Shortcut unavailable\" warning; shown: " << describeShown();
    const auto isHome = [](const WindowInfo &w) { return w.geometry.size() == QSize(480, 460); };
    const auto shown = app.shownWindows();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), isHome), 1)
        << "the home window is not shown with the warning; shown: " << describeShown();

    const xcb_window_t warning = warnings().front().id;
    ASSERT_TRUE(waitUntil([&] { return display.activeWindow() == warning; }))
        << "the warning does not have the focus";
    // "Change shortcut" has the keyboard focus; "Later" is the action before it.
    display.pressKeys({ "Shift_L", "Tab" });
    display.pressKeys({ "space" });
    EXPECT_TRUE(waitUntil([&] { return warnings().empty(); })) << "\"Later\" left the warning open";
    // Still the home window: not closed, and not the settings that "Change shortcut" opens.
    EXPECT_TRUE(staysTrue(
        [&] {
            const auto now = app.shownWindows();
            return now.size() == 1 && isHome(now.front());
        },
        kQuietPeriod))
        << describeShown();
}

TEST_F(PictarraTest, ShortcutWarningAClickOnTheWindowBehindIsNoAnswerAndPressesNothing)
{
    const QString warningTitle = QStringLiteral("Shortcut unavailable");
    ChildProcess holder(helperPath("e2e_grab_key"));
    ASSERT_TRUE(holder.start());
    ASSERT_TRUE(holder.waitForOutput("grabbed", kDefaultWait));
    startPictarra();
    auto warnings = [&] { return display.findViewableClients(kPictarraClass, warningTitle); };
    ASSERT_TRUE(waitUntil([&] { return !warnings().empty(); })) << describeShown();
    const auto isHome = [](const WindowInfo &w) { return w.geometry.size() == QSize(480, 460); };
    std::optional<WindowInfo> home;
    for (const WindowInfo &w : app.shownWindows())
        if (isHome(w))
            home = w;
    ASSERT_TRUE(home) << describeShown();

    // The home window's last button, "Quit Pictarra", lies below the dialog.
    display.movePointer(QPoint(home->geometry.center().x(), home->geometry.bottom() - 25));
    display.click(1);
    EXPECT_TRUE(waitUntil([&] { return warnings().empty(); })) << "the warning stayed open";
    EXPECT_TRUE(staysTrue(
        [&] {
            const auto now = app.shownWindows();
            return app.process().isRunning() && now.size() == 1 && isHome(now.front());
        },
        kQuietPeriod))
        << "the click reached the window behind; shown: " << describeShown();
}

TEST_F(PictarraTest, ShortcutCoversTheMonitorWithWhatWasOnScreenAndEscHides)
{
    startPictarra();
    Terminal terminal(display);
    ASSERT_TRUE(terminal.open(QPoint(200, 150)));

    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(QPoint(700, 400)));
    display.pressKeys({ "Escape" });
    EXPECT_TRUE(app.waitUntilHidden()) << "Esc did not hide the cover";
    EXPECT_TRUE(app.process().isRunning());

    // The next capture (from the prepared window) is just as exact.
    ASSERT_TRUE(terminal.focus());
    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(QPoint(300, 800)));
}

// The first capture after start finds its window made ready while the program rested: the cover
// appears at the monitor's size from its first frame, never first as a smaller window that then
// grows to cover the monitor.
TEST_F(PictarraTest, TheFirstCaptureAfterStartShowsTheCoverWholeFromItsFirstFrame)
{
    startPictarra();
    const QPoint pointer(700, 400);
    const QRect monitor = monitorAt(pointer);
    display.movePointer(pointer);
    // A user's first capture comes after start-up has settled.
    std::this_thread::sleep_for(2s);

    pressCaptureShortcut(display);
    std::vector<QRect> shapes;
    const bool covered = waitUntil([&] {
        for (const WindowInfo &w : app.shownWindows())
            if (shapes.empty() || shapes.back() != w.geometry)
                shapes.push_back(w.geometry);
        return !shapes.empty() && shapes.back() == monitor;
    });
    ASSERT_TRUE(covered) << "no cover over " << describe(monitor) << "; shown: " << describeShown();
    std::string seen;
    for (const QRect &r : shapes)
        seen += describe(r) + " ";
    EXPECT_EQ(shapes.size(), 1u) << "the window went through " << seen;
    display.pressKeys({ "Escape" });
    EXPECT_TRUE(app.waitUntilHidden());
}

// A capture fills two monitor-sized buffers shared with the X server: the grab's, kept for the
// next grab, and the cover window's. Resting in the tray (20 s after the trim), the program gives
// the cover's back; the next capture builds it again and still shows the screen pixel for pixel,
// region and all.
TEST_F(PictarraTest, BuffersGivenBackInTheTrayAreTakenAgainByTheNextExactCapture)
{
    startPictarra();
    Terminal terminal(display);
    ASSERT_TRUE(terminal.open(QPoint(200, 150)));
    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(QPoint(700, 400)));
    display.pressKeys({ "Escape" });
    ASSERT_TRUE(app.waitUntilHidden()) << "Esc did not hide the cover";

    const qint64 monitorKiB = qint64(frozenMonitor.width()) * frozenMonitor.height() * 4 / 1024;
    qint64 held = -1;
    EXPECT_TRUE(waitUntil([&] {
        held = sharedMemoryKiB(app.process().pid());
        return held >= 0 && held < monitorKiB * 3 / 2;
    }, std::chrono::seconds(45))) << "still " << held << " KiB of shared memory; a monitor is " << monitorKiB << " KiB";

    ASSERT_TRUE(terminal.focus());
    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(QPoint(300, 800)));
    ASSERT_NO_FATAL_FAILURE(selectAndResize(QRect(150, 10, 701, 433)));
}

TEST_F(PictarraTest, ADraggedRegionShowsTheFrozenPixelsExactlyAndAHandleResizesIt)
{
    startPictarra();
    Terminal terminal(display);
    ASSERT_TRUE(terminal.open(QPoint(200, 150)));
    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(QPoint(700, 400)));
    // Across the terminal and the hint's place.
    ASSERT_NO_FATAL_FAILURE(selectAndResize(QRect(150, 10, 701, 433)));
}

TEST_F(PictarraTest, ShortcutPressedTwiceQuicklyGivesOneCover)
{
    startPictarra();
    Terminal terminal(display);
    ASSERT_TRUE(terminal.open(QPoint(200, 150)));
    const QRect monitor = monitorAt(QPoint(500, 500));
    display.movePointer(QPoint(500, 500));

    pressCaptureShortcut(display);
    pressCaptureShortcut(display);
    ASSERT_TRUE(app.waitForShownWindow([&](const WindowInfo &w) { return w.geometry == monitor; }));
    EXPECT_TRUE(staysTrue(
        [&] {
            const auto shown = app.shownWindows();
            return shown.size() == 1 && shown.front().geometry == monitor;
        },
        kQuietPeriod));
}

TEST_F(PictarraTest, CaptureCommandHandsTheCaptureToTheRunningInstanceAndExitsWithZero)
{
    startPictarra();
    Terminal terminal(display);
    ASSERT_TRUE(terminal.open(QPoint(200, 150)));
    const qint64 firstPid = app.process().pid();

    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(QPoint(700, 400), [&] {
        EXPECT_EQ(app.startAgain({ QStringLiteral("--capture") }), 0);
    }));
    // A second --capture while the cover is up changes nothing.
    EXPECT_EQ(app.startAgain({ QStringLiteral("--capture") }), 0);
    EXPECT_TRUE(staysTrue(
        [&] {
            const auto shown = app.shownWindows();
            return shown.size() == 1 && shown.front().geometry == frozenMonitor;
        },
        kQuietPeriod));
    display.pressKeys({ "Escape" });
    EXPECT_TRUE(app.waitUntilHidden()) << "Esc did not hide the cover";
    EXPECT_TRUE(app.process().isRunning());
    EXPECT_EQ(app.process().pid(), firstPid);
}

TEST_F(PictarraTest, CaptureCommandWithNoInstanceStartsTheProgramAndCovers)
{
    Terminal terminal(display);
    ASSERT_TRUE(terminal.open(QPoint(200, 150)));
    ChildProcess first(pictarraPath(), { QStringLiteral("--capture") });

    // The program's own tray icon joins the picture between the look before and the grab: the
    // tray's strip along the bottom edge is left out.
    const QSize screen = display.screenSize();
    const QRegion trayStrip(0, screen.height() - 28, screen.width(), 28);
    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(
        QPoint(700, 400), [&] { ASSERT_TRUE(first.start()) << first.errorString().toStdString(); },
        trayStrip));
    display.pressKeys({ "Escape" });
    EXPECT_TRUE(app.waitUntilHidden()) << "Esc did not hide the cover";
    // It stays, in the tray, as any first start does.
    EXPECT_TRUE(waitUntil([&] { return app.trayIcon() != XCB_WINDOW_NONE; }));
    EXPECT_TRUE(staysTrue([&] { return first.isRunning(); }, kQuietPeriod));
}

TEST_F(PictarraTest, FrozenImageLeavesOutPictarrasOwnWindow)
{
    startPictarra();
    const QRect monitor = monitorAt(QPoint(960, 540));
    display.movePointer(QPoint(960, 540));
    const QImage withoutPictarra = stillScreen(monitor);
    ASSERT_FALSE(withoutPictarra.isNull()) << "the screen never stood still";

    ASSERT_EQ(app.startAgain(), 0);
    const auto home = app.waitForShownWindow();
    ASSERT_TRUE(home);
    ASSERT_TRUE(waitUntil([&] { return display.activeWindow() == home->id; }));

    pressCaptureShortcut(display);
    ASSERT_TRUE(app.waitForShownWindow([&](const WindowInfo &w) { return w.geometry == monitor; }))
        << "shown: " << describeShown();
    const QRegion all(QRect(QPoint(0, 0), monitor.size()));
    EXPECT_TRUE(
        waitForCoverPixels(display, monitor, withoutPictarra, {}, all - hintArea(monitor.size())));
}

TEST_F(PictarraTest, WindowManagerCloseHidesTheWindowAndKeepsRunning)
{
    startPictarra();
    ASSERT_EQ(app.startAgain(), 0);
    const auto home = app.waitForShownWindow();
    ASSERT_TRUE(home);

    display.requestClose(home->id);
    EXPECT_TRUE(app.waitUntilHidden()) << "the window is still shown";
    EXPECT_TRUE(staysTrue([&] { return app.process().isRunning(); }, kQuietPeriod))
        << "closing the window ended the program";
    EXPECT_NE(app.trayIcon(), 0u);

    // Still the running instance: a new start brings the window back.
    EXPECT_EQ(app.startAgain(), 0);
    EXPECT_TRUE(app.waitForShownWindow());
}

TEST_F(PictarraTest, TwentyStartsAtOnceLeaveOneInstanceEvenAfterAKilledOne)
{
    // A killed instance leaves its lock file and socket behind; they must not block anything.
    ASSERT_TRUE(app.start());
    ::kill(pid_t(app.process().pid()), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !app.process().isRunning(); }));

    std::vector<std::unique_ptr<ChildProcess>> starts;
    for (int i = 0; i < 20; ++i) {
        starts.push_back(std::make_unique<ChildProcess>(pictarraPath()));
        ASSERT_TRUE(starts.back()->start()) << starts.back()->errorString().toStdString();
    }
    auto running = [&] {
        return std::count_if(starts.begin(), starts.end(),
                             [](const auto &p) { return p->isRunning(); });
    };
    ASSERT_TRUE(waitUntil([&] { return running() <= 1; }, 20s)) << running() << " still running";
    EXPECT_TRUE(staysTrue([&] { return running() == 1; }, kQuietPeriod))
        << running() << " instances running";
    for (const auto &p : starts) {
        if (!p->isRunning()) {
            EXPECT_EQ(p->waitForExit(0ms), 0) << "a second start did not exit with 0";
        }
    }
    EXPECT_TRUE(waitUntil([&] { return app.trayIcon() != XCB_WINDOW_NONE; }))
        << "the surviving instance has no tray icon";

    // Leave a clean desktop: the survivor's shortcut and icon go with it.
    starts.clear();
    EXPECT_TRUE(waitUntil([&] { return app.trayIcon() == XCB_WINDOW_NONE; }));
}

TEST_F(PictarraTest, AnInstanceSocketThatCannotBeOpenedIsReportedAndTheProgramRuns)
{
    // Something that is not a socket, and cannot be removed, sits where the socket goes.
    const QString socketPath =
        QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("Norvale.Pictarra"));
    QFile::remove(socketPath); // an earlier instance's socket, left behind when it was stopped
    ASSERT_TRUE(QDir().mkpath(socketPath + QStringLiteral("/occupied")));
    const std::unique_ptr<void, std::function<void(void *)>> cleanUp(
        this, [&](void *) { QDir(socketPath).removeRecursively(); });

    app.process().captureErrors();
    startPictarra();
    EXPECT_TRUE(app.process().waitForErrorOutput(socketPath.toUtf8(), kDefaultWait))
        << "stderr: " << app.process().errorOutput().toStdString();
    EXPECT_TRUE(staysTrue([&] { return app.process().isRunning(); }, kQuietPeriod));
    EXPECT_NE(app.trayIcon(), 0u);
}

TEST_F(PictarraTest, TrayExitQuitsWithExitCodeZero)
{
    startPictarra();
    ASSERT_TRUE(app.chooseLastTrayMenuItem());
    EXPECT_EQ(app.process().waitForExit(kDefaultWait), 0);
}

TEST_F(PictarraTest, TwoMonitorsCoverFollowsThePointer)
{
    const std::vector<QRect> monitors = display.monitors();
    ASSERT_EQ(monitors.size(), 2u);
    startPictarra();
    Terminal terminal(display);
    ASSERT_TRUE(terminal.open(monitors[1].topLeft() + QPoint(300, 200)));

    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(monitors[1].center()));
    display.pressKeys({ "Escape" });
    ASSERT_TRUE(app.waitUntilHidden());

    // The prepared cover has to move back to the first monitor.
    ASSERT_TRUE(terminal.focus());
    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(monitors[0].center() + QPoint(-200, 100)));
}

TEST_F(PictarraTest, TwoMonitorsARegionOnTheSecondMonitorShowsItsFrozenPixels)
{
    const std::vector<QRect> monitors = display.monitors();
    ASSERT_EQ(monitors.size(), 2u);
    startPictarra();
    Terminal terminal(display);
    ASSERT_TRUE(terminal.open(monitors[1].topLeft() + QPoint(300, 200)));
    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(monitors[1].center()));
    ASSERT_NO_FATAL_FAILURE(selectAndResize(QRect(250, 150, 640, 360)));
}

namespace {

// xrandr's monitor geometry: pixels and millimetres at 96 dpi, as the test desktop sets them.
QString monitorGeometry(const QRect &m)
{
    return QStringLiteral("%1/%2x%3/%4+%5+%6")
        .arg(m.width())
        .arg((m.width() * 254 + 480) / 960)
        .arg(m.height())
        .arg((m.height() * 254 + 480) / 960)
        .arg(m.x())
        .arg(m.y());
}

bool xrandr(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xrandr"), arguments) == 0;
}

} // namespace

TEST_F(PictarraTest, TwoMonitorsRearrangedUnderTheEditorEndTheCapture)
{
    const std::vector<QRect> monitors = display.monitors();
    ASSERT_EQ(monitors.size(), 2u);
    startPictarra();
    Terminal terminal(display);
    ASSERT_TRUE(terminal.open(monitors[1].topLeft() + QPoint(300, 200)));
    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(monitors[1].center()));
    ASSERT_NO_FATAL_FAILURE(selectAndResize(QRect(250, 150, 640, 360)));

    // The second monitor is set up anew, narrower; the desktop gets its monitors back after.
    const QRect narrower(monitors[1].topLeft(), QSize(1280, monitors[1].height()));
    const std::unique_ptr<void, std::function<void(void *)>> restore(this, [&](void *) {
        xrandr({ "--delmonitor", "M3" });
        xrandr({ "--setmonitor", "M2", monitorGeometry(monitors[1]), "none" });
        waitUntil([&] { return display.monitors() == monitors; });
    });
    ASSERT_TRUE(xrandr({ "--delmonitor", "M2" }));
    ASSERT_TRUE(xrandr({ "--setmonitor", "M3", monitorGeometry(narrower), "none" }));
    EXPECT_TRUE(app.waitUntilHidden()) << "the editor stayed on a monitor that is gone";
}

TEST_F(PictarraTest, TwoMonitorsHomeOpensOnTheMonitorUnderThePointer)
{
    const std::vector<QRect> monitors = display.monitors();
    ASSERT_EQ(monitors.size(), 2u);
    startPictarra();
    display.movePointer(monitors[1].center());

    ASSERT_EQ(app.startAgain(), 0);
    const auto home = app.waitForShownWindow();
    ASSERT_TRUE(home);
    EXPECT_TRUE(monitors[1].contains(home->geometry)) << describe(home->geometry);
}

TEST_F(PictarraTest, ScaledFrozenImageKeepsThePhysicalPixels)
{
    ASSERT_EQ(qEnvironmentVariable("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    startPictarra();
    Terminal terminal(display);
    ASSERT_TRUE(terminal.open(QPoint(400, 300)));

    // The cover is the whole physical monitor and every physical pixel is the original one:
    // nothing was scaled down to logical pixels and back up.
    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(QPoint(1280, 720)));
    EXPECT_EQ(display.screenSize(), QSize(2560, 1440));
}

TEST_F(PictarraTest, ScaledRegionShowsTheFrozenPixelsExactly)
{
    ASSERT_EQ(qEnvironmentVariable("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    startPictarra();
    Terminal terminal(display);
    ASSERT_TRUE(terminal.open(QPoint(400, 300)));
    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(QPoint(1280, 720)));
    // Odd physical positions land between logical pixels.
    ASSERT_NO_FATAL_FAILURE(selectAndResize(QRect(301, 203, 1001, 677)));
}

TEST_F(PictarraTest, ThreeMonitorsAtDoubleScaleTheCoverTakesTheMonitorUnderThePointer)
{
    // Halving the third monitor's origin (3840) gives the second monitor's (1920): the cover
    // must be placed by the monitor itself, not by a divided rectangle.
    ASSERT_EQ(qEnvironmentVariable("QT_SCALE_FACTOR"), QStringLiteral("2"));
    const std::vector<QRect> monitors = display.monitors();
    ASSERT_EQ(monitors.size(), 3u);
    startPictarra();
    Terminal terminal(display);
    ASSERT_TRUE(terminal.open(monitors[2].topLeft() + QPoint(300, 200)));

    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(monitors[2].center()));
    display.pressKeys({ "Escape" });
    ASSERT_TRUE(app.waitUntilHidden());

    ASSERT_TRUE(terminal.focus());
    ASSERT_NO_FATAL_FAILURE(captureAndCheckCover(monitors[1].center() + QPoint(-300, 100)));
}
