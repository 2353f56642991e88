// Recording as a user reaches it: the real program with recording offered (or not, in the
// default build) on the test desktop, driven by its shortcuts and its tray, its recordings read
// back with FFmpeg's own readers.
#include "app/recording_available.h"
#include "app/controls/chrome/icon_button.h"
#include "app/controls/recording/controls_bar.h"
#include "app/controls/recording/record_setup_bar.h"
#include "app/controls/toolbar/draw_panel.h"
#include "app/controls/toolbar/panel_button.h"
#include "app/controls/toolbar/toolbar_placement.h"
#include "app/theme/app_fonts.h"
#include "recorder_media_probe.h"
#include "tests/e2e/support/pictarra_app.h"
#include "tests/e2e/support/process.h"
#include "tests/e2e/support/video_pixels.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFontMetricsF>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>

#include <chrono>
#include <memory>
#include <thread>

using namespace pictarra::e2e;
using namespace std::chrono_literals;

namespace {

// Long enough for a wrongly shown window or a wrongly made file to show up; used only for
// "nothing happens" checks.
constexpr auto kQuietPeriod = 1500ms;

class RecordingDesktop : public ::testing::Test
{
protected:
    // `moreRecording`: further fields of the settings' recording object, each led by a comma.
    void start(const QString &recordingsFolder, const QString &moreRecording = {},
               int countdown = 0)
    {
        ASSERT_TRUE(home.isValid());
        const QString settingsFolder = home.filePath(QStringLiteral("config/Norvale/Pictarra"));
        QDir().mkpath(settingsFolder);
        QFile settings(settingsFolder + QStringLiteral("/settings.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral(R"({"recording":{"folder":"%1","countdown":%2%3}})")
                           .arg(recordingsFolder, QString::number(countdown), moreRecording)
                           .toUtf8());
        settings.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        app = std::make_unique<PictarraApp>(display, environment);
        ASSERT_TRUE(app->start());
    }

    QString videos() { return home.filePath(QStringLiteral("videos")); }

    QStringList recordings()
    {
        return QDir(videos()).entryList({ QStringLiteral("Pictarra *.mp4") }, QDir::Files,
                                        QDir::Name);
    }

    // Recordings being written: the recorder keeps them hidden until they are finished.
    QStringList running()
    {
        return QDir(videos()).entryList({ QStringLiteral(".Pictarra *.pictarra-recording") },
                                        QDir::Files | QDir::Hidden);
    }

    // Every window of ours that is on screen: managed ones, and unmanaged ones at the top (menus,
    // popups); the tray icon, which lives inside the tray, is not counted.
    std::vector<xcb_window_t> ourWindowsOnScreen()
    {
        std::vector<xcb_window_t> shown;
        for (const WindowInfo &w : app->shownWindows())
            shown.push_back(w.id);
        for (xcb_window_t w : display.children(display.root())) {
            if (display.wmClassInstance(w) == kPictarraClass && display.isViewable(w))
                shown.push_back(w);
        }
        return shown;
    }

    void pressRecordShortcut() { display.pressKeys({ "Control_L", "Alt_L", "r" }); }

    // Right-clicks the tray icon and picks "Stop recording", the menu's second item while a
    // recording runs; fails when the menu does not open or opens below another window.
    ::testing::AssertionResult stopFromTheTray()
    {
        const std::optional<xcb_window_t> menu = app->openTrayMenu();
        if (!menu)
            return ::testing::AssertionFailure() << "the tray menu did not open";
        const std::vector<xcb_window_t> stack = display.children(display.root());
        const auto top = std::find_if(stack.rbegin(), stack.rend(),
                                      [&](xcb_window_t w) { return display.isViewable(w); });
        if (top == stack.rend() || *top != *menu)
            return ::testing::AssertionFailure() << "the tray menu opened below another window";
        app->pickOpenMenuItem(2);
        return ::testing::AssertionSuccess();
    }

    // Waits until the recording is a whole file, then decodes every frame of it.
    ::testing::AssertionResult plays(const QString &name)
    {
        const std::string path = (videos() + QLatin1Char('/') + name).toStdString();
        std::optional<pictarra::media_probe::ProbedMedia> media;
        if (!waitUntil(
                [&] {
                    media = pictarra::media_probe::ProbeMedia(path);
                    return media && media->Video() && media->Video()->packets > 0;
                },
                20s))
            return ::testing::AssertionFailure() << name.toStdString() << " is not a video";
        const int frames = pictarra::media_probe::DecodeAllVideoFrames(path);
        if (frames <= 0)
            return ::testing::AssertionFailure() << "decoding " << name.toStdString() << " gave "
                                                 << frames;
        const QSize size(media->Video()->width, media->Video()->height);
        if (size != display.screenSize())
            return ::testing::AssertionFailure()
                << "the video is " << size.width() << "x" << size.height()
                << ", not the whole monitor";
        return ::testing::AssertionSuccess();
    }

    XDisplay display;
    QTemporaryDir home;
    std::unique_ptr<PictarraApp> app;
};

class RecordingE2e : public RecordingDesktop
{
protected:
    void SetUp() override
    {
        if (!pictarra::app::recordingAvailable)
            GTEST_SKIP() << "this build does not offer recording";
    }
};

// The default build's program: the recording shortcuts are nobody's.
class RecordingOffE2e : public RecordingDesktop
{
protected:
    void SetUp() override
    {
        if (pictarra::app::recordingAvailable)
            GTEST_SKIP() << "this build offers recording";
    }
};

} // namespace

TEST_F(RecordingE2e, NothingOnScreenFullScreenRecordingStopsByShortcutAndByTheTray)
{
    start(videos());
    // The record shortcut is ours now.
    ChildProcess holder(helperPath(QStringLiteral("e2e_grab_key")), { QStringLiteral("ctrl+alt+r") });
    ASSERT_TRUE(holder.start());
    EXPECT_EQ(holder.waitForExit(kDefaultWait), 1) << "another program got Ctrl+Alt+R";

    for (const bool byTray : { false, true }) {
        SCOPED_TRACE(byTray ? "stopped from the tray" : "stopped by the shortcut");
        const int before = int(recordings().size());
        pressRecordShortcut();
        ASSERT_TRUE(waitUntil([&] { return running().size() == 1; }, 20s))
            << "no recording began in " << videos().toStdString();
        // Nothing of ours on screen while it records.
        EXPECT_TRUE(staysTrue([&] { return ourWindowsOnScreen().empty(); }, kQuietPeriod))
            << ourWindowsOnScreen().size() << " windows of ours on screen";
        if (byTray)
            ASSERT_TRUE(app->chooseTrayMenuItem(2)); // "Stop recording"
        else
            pressRecordShortcut();
        ASSERT_TRUE(waitUntil([&] { return int(recordings().size()) == before + 1; }, 20s))
            << "the recording was not saved";
        EXPECT_TRUE(running().isEmpty());
        EXPECT_TRUE(plays(recordings().value(before)));
        EXPECT_TRUE(ourWindowsOnScreen().empty());
        EXPECT_TRUE(app->process().isRunning());
        // Recordings are named to the second.
        std::this_thread::sleep_for(1100ms);
    }
}

TEST_F(RecordingE2e, AFolderNothingCanBeWrittenToShowsCouldntRecord)
{
    // Not even root writes files into /proc: the recorder's own start fails.
    start(QStringLiteral("/proc"));
    pressRecordShortcut();
    auto failures = [&] {
        return display.findViewableClients(kPictarraClass, QStringLiteral("Couldn't record"));
    };
    ASSERT_TRUE(waitUntil([&] { return !failures().empty(); }, 20s))
        << "no \"Couldn't record\" dialog";
    const auto shown = app->shownWindows();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const WindowInfo &w) {
                                return w.geometry.size() == QSize(480, 460);
                            }),
              1)
        << "the home window is not shown with the dialog";
}

TEST_F(RecordingE2e, AStopDuringTheCountdownGoesBackToTheTrayWithoutADialogOrAFile)
{
    // The record shortcut opens the recording screen over the whole monitor, counting down 5 s.
    start(videos(), QStringLiteral(R"(,"hotKeyStartsFullScreen":true,"hotKeyShowsControls":true)"),
          5);
    const QRect monitor(QPoint(0, 0), display.screenSize());
    pictarra::app::ControlsBarInputs counting;
    pictarra::app::ControlsBar controls(counting, {});
    controls.setAttribute(Qt::WA_DontShowOnScreen);
    controls.resize(pictarra::app::ControlsBar::kSize.toSize());
    controls.show(); // lays it out without a window on the desktop
    const QPoint stopButton =
        pictarra::app::controlsBarRect(QRectF(monitor), QSizeF(monitor.size())).topLeft().toPoint()
        + controls.stopButton()->mapTo(&controls, controls.stopButton()->rect().center());

    // The tray icon lies under the recording screen, which lets the pointer through to it.
    enum class Route { shortcut, stopButton, tray };
    for (const Route route : { Route::shortcut, Route::stopButton, Route::tray }) {
        SCOPED_TRACE(route == Route::shortcut     ? "stopped by the shortcut"
                         : route == Route::tray ? "stopped from the tray menu"
                                                : "stopped by the controls bar's button");
        pressRecordShortcut();
        ASSERT_TRUE(app->waitForShownWindow([&](const WindowInfo &w) { return w.geometry == monitor; }))
            << "no recording screen over the monitor";
        QElapsedTimer counted;
        counted.start();
        QThread::msleep(800); // the first second of the countdown
        switch (route) {
        case Route::shortcut:
            pressRecordShortcut();
            break;
        case Route::stopButton:
            display.movePointer(stopButton);
            QThread::msleep(150);
            display.click(1);
            break;
        case Route::tray:
            ASSERT_TRUE(stopFromTheTray());
            break;
        }
        EXPECT_TRUE(waitUntil([&] { return ourWindowsOnScreen().empty(); }))
            << ourWindowsOnScreen().size() << " windows of ours still on screen";
        EXPECT_LT(counted.elapsed(), 4000) << "the stop came after the countdown";
        // Past the end the countdown would have had, nothing has started, been saved or shown.
        EXPECT_TRUE(staysTrue(
            [&] {
                return ourWindowsOnScreen().empty() && recordings().isEmpty()
                    && running().isEmpty();
            },
            std::chrono::milliseconds(std::max<qint64>(6000 - counted.elapsed(), 1500))))
            << ourWindowsOnScreen().size() << " windows of ours, " << recordings().size()
            << " recordings, " << running().size() << " being written";
        EXPECT_TRUE(app->process().isRunning());
    }
    EXPECT_TRUE(QDir(videos()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(videos()).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
}

TEST_F(RecordingE2e, AWholeMonitorRecordingWithItsControlsStopsFromTheTrayAndIsSaved)
{
    start(videos(), QStringLiteral(R"(,"hotKeyStartsFullScreen":true,"hotKeyShowsControls":true)"));
    const QRect monitor(QPoint(0, 0), display.screenSize());
    pressRecordShortcut();
    ASSERT_TRUE(app->waitForShownWindow([&](const WindowInfo &w) { return w.geometry == monitor; }))
        << "no recording screen over the monitor";
    ASSERT_TRUE(waitUntil([&] { return running().size() == 1; }, 20s))
        << "no recording began in " << videos().toStdString();
    QThread::msleep(1000);
    ASSERT_TRUE(stopFromTheTray());
    ASSERT_TRUE(waitUntil([&] { return recordings().size() == 1; }, 20s))
        << "the recording was not saved";
    EXPECT_TRUE(running().isEmpty());
    EXPECT_TRUE(plays(recordings().first()));
    EXPECT_TRUE(waitUntil([&] { return ourWindowsOnScreen().empty(); }))
        << ourWindowsOnScreen().size() << " windows of ours still on screen";
    EXPECT_TRUE(app->process().isRunning());
}

TEST_F(RecordingOffE2e, NoRecordingShortcutIsTakenAndPressingItDoesNothing)
{
    start(videos());
    for (const char *combination : { "ctrl+alt+r", "ctrl+alt+p", "alt+x" }) {
        SCOPED_TRACE(combination);
        ChildProcess holder(helperPath(QStringLiteral("e2e_grab_key")),
                            { QString::fromLatin1(combination) });
        ASSERT_TRUE(holder.start());
        EXPECT_TRUE(holder.waitForOutput("grabbed", kDefaultWait))
            << combination << " is held although this build offers no recording";
    }
    pressRecordShortcut();
    display.pressKeys({ "Alt_L", "x" });
    EXPECT_TRUE(staysTrue(
        [&] {
            return ourWindowsOnScreen().empty() && recordings().isEmpty() && running().isEmpty();
        },
        kQuietPeriod));
}

namespace {

using namespace pictarra::app;

constexpr QRect kArea(200, 150, 640, 360); // what is recorded, screen pixels (scale 1)
constexpr QRgb kGrey = 0xFF808080; // the window under the area
constexpr QRgb kPenRed = 0xFFFF1F1F; // the session's first colour
constexpr QRgb kRecordRed = 0xFFE5484D;

void slowDrag(XDisplay &x, QPoint from, QPoint to)
{
    x.movePointer(from);
    x.buttonDown(1);
    for (int i = 1; i <= 12; ++i) {
        x.movePointer(from + (to - from) * i / 12);
        QThread::msleep(15);
    }
    x.buttonUp(1);
    QThread::msleep(300);
}

void clickOn(XDisplay &x, QPoint at)
{
    x.movePointer(at);
    QThread::msleep(150); // the click-through follows the pointer every 30 ms
    x.click(1);
    QThread::msleep(400);
}

void pressOne(XDisplay &x, const std::string &key, int times = 1)
{
    for (int i = 0; i < times; ++i) {
        x.pressKeys({ key });
        QThread::msleep(60); // one key at a time, as a person types
    }
}

// The centre of the pixels near `colour` in `area` of the screen; none when there are few.
std::optional<QPoint> centreOf(XDisplay &x, const QRect &area, QRgb colour)
{
    const QImage shot = x.grab(area);
    QPoint sum;
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int xx = 0; xx < shot.width(); ++xx)
            if (pictarra::e2e::nearly(shot.pixel(xx, y), colour, 12)) {
                sum += QPoint(xx, y);
                ++count;
            }
    if (count < 100)
        return std::nullopt;
    return area.topLeft() + sum / count;
}

// The centre of a control of a widget laid out off screen, from the widget's top-left.
QPoint centreIn(QWidget &layout, QWidget *control)
{
    return control->mapTo(&layout, control->rect().center());
}

} // namespace

TEST_F(RecordingE2e, AnAreaRecordedThroughTheOverlayHoldsTheDrawingAndNothingElseOfPictarra)
{
    // The pointer stays out of the pictures read back.
    start(videos(), QStringLiteral(R"(,"cursor":false)"));
    ChildProcess target(helperPath(QStringLiteral("e2e_click_target")),
                        { QStringLiteral("--place"), QStringLiteral("100,100,900,600") });
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.waitForOutput("shown", kDefaultWait));
    const QRect monitor(QPoint(0, 0), display.screenSize());

    // Home, its "Record" pill (the fourth in Tab order), then the overlay's "Record area" (its
    // third tile), and an area dragged out.
    ASSERT_EQ(app->startAgain(), 0);
    ASSERT_TRUE(waitUntil([&] {
        const auto shown = app->shownWindows();
        return std::any_of(shown.begin(), shown.end(),
                           [](const WindowInfo &w) { return w.geometry.size() == QSize(480, 460); });
    }));
    QThread::msleep(600); // fade-ins end
    pressOne(display, "Tab", 4);
    pressOne(display, "Return");
    ASSERT_TRUE(app->waitForShownWindow([&](const WindowInfo &w) { return w.geometry == monitor; }));
    pressOne(display, "Tab", 3);
    pressOne(display, "Return");
    QThread::msleep(300);
    slowDrag(display, kArea.topLeft(), kArea.bottomRight() + QPoint(1, 1));

    // "Record" on the set-up bar, found by its red in the bar's right half.
    const QRect setUp(RecordSetupBar::position(QRectF(kArea), QSizeF(monitor.size())).toPoint(),
                      QSize(RecordSetupBar::kWidth, RecordSetupBar::kHeight));
    const QRect rightHalf(setUp.center().x(), setUp.top(), setUp.width() / 2, setUp.height());
    std::optional<QPoint> record;
    ASSERT_TRUE(waitUntil([&] { return (record = centreOf(display, rightHalf, kRecordRed)).has_value(); }))
        << "no Record button on the set-up bar";
    const QDateTime startedAt = QDateTime::currentDateTime();
    clickOn(display, *record);
    ASSERT_TRUE(waitUntil([&] { return running().size() == 1; }, 20s))
        << "no recording began in " << videos().toStdString();
    QElapsedTimer wall;
    wall.start();

    // Where the recording screen's toolbar, its draw panel and its controls bar are.
    loadAppFonts();
    const ToolbarPlacement placement =
        placeToolbar(QRectF(kArea), QSizeF(monitor.size()), ToolbarPanel::none, true);
    const QPoint drawButton = (placement.bar.topLeft()
                               + *placement.layout.rowTopLeft(ToolbarEntry::draw)
                               + QPointF(24, 19)).toPoint();
    const QPoint drawPanel =
        placeToolbar(QRectF(kArea), QSizeF(monitor.size()), ToolbarPanel::draw, true)
            .panel->topLeft()
            .toPoint();
    DrawPanel panel({ AnnotationTool::pen, ShapeKind::rectangle, ShapeFill::none, 4 }, {});
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    panel.show(); // lays it out without a window on the desktop
    const QPoint highlighter = drawPanel + centreIn(panel, panel.penButton(true));
    const QPoint rectangle =
        drawPanel + centreIn(panel, panel.shapeButton(ShapeKind::rectangle, ShapeFill::none));
    ControlsBarInputs recordingNow;
    recordingNow.recording = true;
    ControlsBar controls(recordingNow, {});
    controls.setAttribute(Qt::WA_DontShowOnScreen);
    controls.resize(ControlsBar::kSize.toSize());
    controls.show();
    const QPoint barAt = controlsBarRect(QRectF(kArea), QSizeF(monitor.size())).topLeft().toPoint();
    const QPoint pause = barAt + centreIn(controls, controls.pauseButton());
    const QPoint stop = barAt + centreIn(controls, controls.stopButton());

    // A highlighter stroke across the area's upper half (y = 250 on screen, 100 in the video),
    // then a rectangle in its lower half.
    clickOn(display, drawButton);
    clickOn(display, highlighter);
    slowDrag(display, QPoint(300, 250), QPoint(700, 250));
    const double strokeDone = wall.elapsed() / 1000.0;
    clickOn(display, drawButton);
    clickOn(display, rectangle);
    slowDrag(display, QPoint(300, 380), QPoint(500, 470));
    // None of it reached the window below.
    EXPECT_EQ(target.output().count("pressed "), 0) << target.output().toStdString();

    // Pause for 2 s, resume, and stop a second later.
    clickOn(display, pause);
    QThread::msleep(2000);
    clickOn(display, pause);
    QThread::msleep(1000);
    const double wallSeconds = wall.elapsed() / 1000.0;
    clickOn(display, stop);
    ASSERT_TRUE(waitUntil([&] { return recordings().size() == 1; }, 30s))
        << "the recording was not saved";
    EXPECT_TRUE(running().isEmpty());

    // The tray icon's tooltip, shown on hovering it, names the file. Its text is not readable
    // from outside, so its width stands in: that of "Pictarra — saved " and the file name in the
    // tooltip font, give or take the font's rendering here, and far wider than the tooltips it
    // had before ("Pictarra", "Pictarra — recording").
    display.movePointer(display.geometry(app->trayIcon()).center());
    std::optional<QRect> tip;
    EXPECT_TRUE(waitUntil([&] {
        for (xcb_window_t w : display.children(display.root()))
            if (display.wmClassInstance(w) == kPictarraClass && display.isViewable(w))
                tip = display.geometry(w);
        return tip.has_value();
    })) << "no tooltip on the tray icon";
    if (tip) {
        const QFontMetricsF tipFont(urbanistFont(12));
        const double named =
            tipFont.horizontalAdvance(QStringLiteral("Pictarra \u2014 saved ") + recordings().first());
        const double recording =
            tipFont.horizontalAdvance(QStringLiteral("Pictarra \u2014 recording"));
        EXPECT_NEAR(tip->width(), named, named * 0.15);
        EXPECT_GT(tip->width(), recording * 1.5);
    }

    // Named by the second it began, in the recordings folder.
    const QString name = recordings().first();
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral(R"(^Pictarra (\d+-\d\d-\d\d \d\d-\d\d-\d\d)\.mp4$)"))
            .match(name);
    ASSERT_TRUE(named.hasMatch()) << name.toStdString();
    const QDateTime namedAt =
        QDateTime::fromString(named.captured(1), QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    EXPECT_LE(std::abs(startedAt.secsTo(namedAt)), 3) << name.toStdString();

    const std::string path = (videos() + QLatin1Char('/') + name).toStdString();
    std::optional<pictarra::media_probe::ProbedMedia> media;
    ASSERT_TRUE(waitUntil([&] {
        media = pictarra::media_probe::ProbeMedia(path);
        return media && media->Video() && media->Video()->packets > 0;
    }, 20s));
    EXPECT_EQ(media->Video()->width, kArea.width());
    EXPECT_EQ(media->Video()->height, kArea.height());
    // The paused seconds are not in the video.
    EXPECT_NEAR(media->Video()->Span(), wallSeconds - 2.0, 0.8);

    // The highlighter at single strength after it was drawn; away from the marks only the grey
    // window: no toolbar, controls bar or shadow of Pictarra in any frame.
    int frames = 0;
    int foreign = 0;
    QString firstForeign;
    std::vector<double> strengths;
    const bool read =
        pictarra::media_probe::ForEachVideoFrame(path, [&](double time, const QImage &frame) {
            ++frames;
            if (time > strokeDone + 0.5)
                strengths.push_back(pictarra::e2e::coverage(frame.pixel(300, 100), kPenRed, kGrey));
            for (int y = 4; y < frame.height() - 4; y += 8)
                for (int xx = 4; xx < frame.width() - 4; xx += 8) {
                    const bool nearMarks = (y >= 80 && y <= 120 && xx >= 80 && xx <= 520)
                        || (y >= 220 && y <= 330 && xx >= 90 && xx <= 310);
                    if (!nearMarks && !pictarra::e2e::nearly(frame.pixel(xx, y), kGrey, 12)
                        && !foreign++)
                        firstForeign = QStringLiteral("%1,%2 at %3 s: %4")
                                           .arg(xx)
                                           .arg(y)
                                           .arg(time)
                                           .arg(frame.pixel(xx, y), 8, 16);
                }
            return true;
        });
    ASSERT_TRUE(read);
    ASSERT_FALSE(strengths.empty());
    const auto single = std::count_if(strengths.begin(), strengths.end(),
                                      [](double s) { return std::abs(s - 0.35) < 0.1; });
    EXPECT_EQ(single, std::ptrdiff_t(strengths.size()))
        << "the highlighter at 35 % in every frame after it was drawn; last seen at "
        << strengths.back();
    EXPECT_EQ(foreign, 0) << "pixels of something else than the grey window, in " << frames
                          << " frames, first " << firstForeign.toStdString();
    // The rectangle's left edge, fully red.
    const QImage last = pictarra::media_probe::DecodeVideoFrame(path, frames - 1);
    EXPECT_GT(pictarra::e2e::coverage(last.pixel(100, 275), kPenRed, kGrey), 0.8);
}
