// The quick overlay, the record set-up bar and the settings window's recording tab in the real
// program (a build with recording) on the test desktop, in the light and the dark theme: the
// overlay opened from the home window, "Record area" chosen and an area dragged out, the bar
// found where it belongs; recording choices made with the keyboard and found in the settings
// file; the computer audio devices are the sound server's. Screenshots go to the folder in
// PICTARRA_E2E_SHOTS when it is set, to be looked at.
#include "app/controls/recording/record_setup_bar.h"
#include "app/recording_available.h"
#include "tests/e2e/support/pictarra_app.h"
#include "tests/e2e/support/root_pattern.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>

using namespace pictarra::e2e;
using pictarra::app::RecordSetupBar;
using namespace std::chrono_literals;

namespace {

constexpr QRgb kRecordRed = 0xFFE5484D;

// Pixels within a few levels of `colour` in `area` of `image`.
int countNear(const QImage &image, const QRect &area, QRgb colour, int tolerance = 12)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance &&
                std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
                ++count;
        }
    }
    return count;
}

class RecordingPanelsOnTheDesktop : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        if (!pictarra::app::recordingAvailable)
            GTEST_SKIP() << "recording is not offered in this build";
        paintRootPattern(display);
        ASSERT_TRUE(config.isValid());
        folder = config.path() + QStringLiteral("/Norvale/Pictarra");
        QDir().mkpath(folder);
        QFile settings(folder + QStringLiteral("/settings.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QByteArray("{\"themeMode\": \"") + GetParam() + "\"}");
        settings.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        app = std::make_unique<PictarraApp>(display, environment);
        ASSERT_TRUE(app->start());
        monitor = QRect(QPoint(0, 0), display.screenSize());
    }

    QJsonObject recordingOnDisk() const
    {
        QFile file(folder + QStringLiteral("/settings.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("recording").toObject();
    }

    void press(const std::string &key, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            display.pressKeys({ key });
            waitUntil([] { return false; }, 60ms); // one key at a time, as a person types
        }
    }

    std::optional<WindowInfo> waitForWindow(QSize size)
    {
        std::optional<WindowInfo> found;
        waitUntil([&] {
            for (const WindowInfo &w : app->shownWindows()) {
                if (w.geometry.size() == size)
                    found = w;
            }
            return found.has_value();
        });
        return found;
    }

    // `still`: waits until the screen stops changing; the windows' background never does, so
    // for them a moment's wait stands in.
    QImage shoot(const QString &name, bool still = true)
    {
        if (!still)
            waitUntil([] { return false; }, 400ms);
        const QImage screen = still ? display.grabStill(monitor) : display.grab(monitor);
        const QString shots = qEnvironmentVariable("PICTARRA_E2E_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            screen.save(shots + QStringLiteral("/recording-%1-%2.png")
                                    .arg(QLatin1String(GetParam()), name));
        }
        return screen;
    }

    // The home window, then its "Record" pill (the fourth control in its Tab order).
    void openOverlay()
    {
        ASSERT_EQ(app->startAgain(), 0);
        ASSERT_TRUE(waitForWindow(QSize(480, 460)));
        waitUntil([] { return false; }, 600ms); // fade-ins end
        press("Tab", 4);
        press("Return");
        ASSERT_TRUE(app->waitForShownWindow([&](const WindowInfo &w) {
            return w.geometry == monitor;
        }));
    }

    void drag(QPoint from, QPoint to)
    {
        display.movePointer(from);
        display.buttonDown(1);
        for (int step = 1; step <= 12; ++step)
            display.movePointer(from + (to - from) * step / 12);
        display.buttonUp(1);
    }

    XDisplay display;
    QTemporaryDir config;
    QString folder;
    std::unique_ptr<PictarraApp> app;
    QRect monitor;
};

TEST_P(RecordingPanelsOnTheDesktop, OverlayRecordAreaThenTheSetUpBarUnderTheArea)
{
    openOverlay();
    const QImage overlay = shoot(QStringLiteral("overlay"));
    // The "Record screen" tile's red record icon: the panel stands in the upper part.
    const QRect upper(monitor.width() / 2 - 360, 0, 720, monitor.height() / 2);
    EXPECT_GT(countNear(overlay, upper, kRecordRed), 300);

    // Tab visits the tiles in order: the third is "Record area".
    press("Tab", 3);
    press("Return");
    const QImage picking = shoot(QStringLiteral("record-area-hint"));
    const QRect area(400, 260, 520, 300);
    const QRect bar(RecordSetupBar::position(QRectF(area), QSizeF(monitor.size())).toPoint(),
                    QSize(RecordSetupBar::kWidth, RecordSetupBar::kHeight));
    EXPECT_LT(countNear(picking, bar, kRecordRed), 20);

    drag(area.topLeft(), area.bottomRight() + QPoint(1, 1));
    ASSERT_TRUE(waitUntil([&] {
        return countNear(display.grab(bar), QRect(QPoint(0, 0), bar.size()), kRecordRed) > 600;
    })) << "no Record button under the area";
    const QImage chosen = shoot(QStringLiteral("setup-bar"));
    // "Record" sits at the bar's right, left of the close button; nothing of it outside the bar.
    EXPECT_GT(countNear(chosen, QRect(bar.center().x(), bar.top(), bar.width() / 2, bar.height()),
                        kRecordRed),
              600);
    EXPECT_LT(countNear(chosen, QRect(0, 0, monitor.width(), area.top()), kRecordRed), 20);

    // Cancel (Esc) goes back to the tray.
    press("Escape");
    EXPECT_TRUE(app->waitUntilHidden());
}

TEST_P(RecordingPanelsOnTheDesktop, RecordingTabChoicesPersistInTheSettingsFile)
{
    ASSERT_TRUE(app->chooseTrayMenuItem(3)); // Options…
    ASSERT_TRUE(waitForWindow(QSize(720, 640)));
    waitUntil([] { return false; }, 600ms);
    // Back, then the four tabs: "Recording" is the fifth stop.
    press("Tab", 5);
    press("Return");
    shoot(QStringLiteral("settings-tab"), false);
    // After the tabs come Save, "Change…", "Open", then the resolution and frame-rate menus.
    press("Tab", 4);
    press("Return");
    shoot(QStringLiteral("settings-resolution-menu"), false);
    press("Down", 2); // from "Original (area size)" to 1440p
    press("Return");
    press("Tab");
    press("Return");
    press("Down"); // from 30 fps to 60 fps
    press("Return");
    shoot(QStringLiteral("settings-chosen"), false);
    EXPECT_FALSE(recordingOnDisk().contains(QStringLiteral("fps"))); // a draft until Save
    // Back over the resolution menu, "Open" and "Change…" to Save.
    for (int i = 0; i < 4; ++i) {
        display.pressKeys({ "Shift_L", "Tab" });
        waitUntil([] { return false; }, 60ms);
    }
    press("Return");
    ASSERT_TRUE(waitUntil([&] { return recordingOnDisk().value("fps").toInt() == 60; }))
        << QJsonDocument(recordingOnDisk()).toJson().toStdString();
    EXPECT_EQ(recordingOnDisk().value("outputHeight").toInt(), 1440);
}

TEST_P(RecordingPanelsOnTheDesktop, ComputerAudioOffersTheSoundServersOutputs)
{
    if (qEnvironmentVariableIsEmpty("TEST_DESKTOP_PULSEAUDIO_PID"))
        GTEST_SKIP() << "needs the desktop's private PulseAudio server (--pulseaudio)";
    ASSERT_TRUE(app->chooseTrayMenuItem(3)); // Options…
    ASSERT_TRUE(waitForWindow(QSize(720, 640)));
    waitUntil([] { return false; }, 600ms);
    press("Tab", 5);
    press("Return");
    // Save, "Change…", "Open", seven video controls, the computer audio switch, its devices.
    press("Tab", 13);
    press("Return");
    shoot(QStringLiteral("settings-audio-devices"), false);
    press("Down"); // from "Default (…)" to the first output the sound server has: sys_out
    press("Return");
    for (int i = 0; i < 12; ++i) {
        display.pressKeys({ "Shift_L", "Tab" });
        waitUntil([] { return false; }, 60ms);
    }
    press("Return");
    ASSERT_TRUE(waitUntil([&] {
        return recordingOnDisk().value("systemAudioDevice").toString() == QStringLiteral("sys_out");
    })) << QJsonDocument(recordingOnDisk()).toJson().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Themes, RecordingPanelsOnTheDesktop, ::testing::Values("light", "dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
