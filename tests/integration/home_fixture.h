#pragma once

#include "app/home_state.h"
#include "app/services/autostart_entry.h"
#include "app/services/capture_service.h"
#include "app/services/clipboard_service.h"
#include "app/services/notice_memory.h"
#include "app/services/one_shot_timer.h"
#include "app/services/save_service.h"
#include "app/services/settings_service.h"
#include "app/services/tray_service.h"
#include "app/services/upload_service.h"
#include "integration/fake_platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace pictarra::app {
// Lets tests put the controller into states that only later features reach.
struct HomeStateTestAccess
{
    static HomeFields &fields(FramewellHomeState &s) { return s.m_fields; }
};
} // namespace pictarra::app

namespace pictarra::testing {

// A timer the test drives: it fires when the test says its delay has passed.
class ManualTimer : public app::OneShotTimer
{
public:
    std::optional<std::chrono::milliseconds> delay;
    int starts = 0;

    void start(std::chrono::milliseconds d, std::function<void()> onTimeout) override
    {
        delay = d;
        m_onTimeout = std::move(onTimeout);
        m_active = true;
        ++starts;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    // The delay has passed without a restart or a stop.
    void elapse()
    {
        if (!m_active)
            return;
        m_active = false;
        const auto onTimeout = m_onTimeout;
        onTimeout();
    }

private:
    bool m_active = false;
    std::function<void()> m_onTimeout;
};

// A controller on fakes of the desktop, with the settings file in a private folder.
class HomeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configDir.isValid());
        qputenv("XDG_CONFIG_HOME", configDir.path().toUtf8());
        qunsetenv("APPDATA");
    }

    void TearDown() override { delete home; }

    void writeSettings(const QByteArray &json)
    {
        settingsService.settingsFilePath();
        QFile file(settingsService.settingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    // Builds the controller and lets its start-up run.
    void start()
    {
        auto timer = std::make_unique<ManualTimer>();
        trimTimer = timer.get();
        home = new app::FramewellHomeState({
            .platform = platform,
            .settingsService = &settingsService,
            .trayService = &trayService,
            .captureService = &captureService,
            .clipboardService = &clipboardService,
            .saveService = &saveService,
            .uploadService = &uploadService,
            .messenger = nullptr,
            .exitProcess = [this](int code) { exitCodes.push_back(code); },
            .trimWorkingSet = [this] { ++trims; },
            .trimTimer = std::move(timer),
            .notices = &notices,
            .autostart = autostart,
            .recorderService = recorderService,
            .showFolder = showFolder,
        });
        settle();
    }

    // Runs the event loop until the controller is idle (timers of the flow included).
    static void settle(int ms = 0)
    {
        QCoreApplication::processEvents();
        if (ms > 0)
            QTest::qWait(ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    template<class Pred> static bool waitFor(Pred pred, int timeoutMs = 3000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!pred()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    const app::HomeFields &f() const { return home->fields(); }
    app::HomeFields &mutableFields() { return app::HomeStateTestAccess::fields(*home); }

    QTemporaryDir configDir;
    FakePlatform fake;
    // What the controller is built on; a test may swap in a real back end.
    plugins::Platform platform = fake.platform();
    app::SettingsService settingsService;
    app::TrayService trayService { fake.tray, QStringLiteral("tray_icon.png") };
    app::CaptureService captureService { fake.grabber };
    app::ClipboardService clipboardService { &fake.clipboard };
    app::SaveService saveService { fake.fileSelector };
    // Nowhere to go unless a test starts a server: port 9 on this machine refuses.
    app::UploadService uploadService { { QUrl(QStringLiteral("http://127.0.0.1:9/user/api.php")),
                                         std::chrono::seconds(5) } };
    app::FramewellHomeState *home = nullptr;
    app::NoticeMemory notices { configDir.filePath(QStringLiteral("data")) };
    // Offers "Start Pictarra when you log in" when a test sets it.
    app::AutostartEntry *autostart = nullptr;
    // The recorder's channel and the file manager, for tests of recording.
    app::RecorderService *recorderService = nullptr;
    std::function<QCoro::Task<>(QString)> showFolder;
    // Owned by the controller.
    ManualTimer *trimTimer = nullptr;
    std::vector<int> exitCodes;
    int trims = 0;
};

} // namespace pictarra::testing
