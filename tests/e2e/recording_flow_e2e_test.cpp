// Recording as a user reaches it: the real program with recording offered (or not, in the
// default build) on the test desktop, driven by its shortcuts and its tray, its recordings read
// back with FFmpeg's own readers.
#include "app/recording_available.h"
#include "recorder_media_probe.h"
#include "tests/e2e/support/pictarra_app.h"
#include "tests/e2e/support/process.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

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
    void start(const QString &recordingsFolder)
    {
        ASSERT_TRUE(home.isValid());
        const QString settingsFolder = home.filePath(QStringLiteral("config/Norvale/Pictarra"));
        QDir().mkpath(settingsFolder);
        QFile settings(settingsFolder + QStringLiteral("/settings.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral(R"({"recording":{"folder":"%1","countdown":0}})")
                           .arg(recordingsFolder)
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
