// The controller's recording flow on fakes of the desktop, with a scripted recorder answering on
// the recorder's channel. Only builds that offer recording have this flow.
#include "integration/home_fixture.h"

#include "app/controls/chrome/modal_dialog.h"
#include "app/recording_available.h"
#include "app/screens/recording/recording_screen.h"
#include "app/services/recorder_service.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

#include <map>
#include <set>

using namespace pictarra;
using namespace pictarra::testing;
using app::View;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResult;

namespace {

// The host's end of "pictarra/recorder": logs every call and answers as the test says. A held
// method's answer waits until the test releases it.
class ScriptedRecorder
{
public:
    // The handler captures `this`, so the object has to stay where it was built; its QObject
    // member already rules out copying and moving.
    ScriptedRecorder()
    {
        m_channel.setMethodCallHandler(
            [this](const engine::MethodCall &call, engine::MethodChannel::Reply reply) {
                // Logged before the answer is chosen or held back, so a test can wait for a call
                // to arrive even while its reply is still pending. `calls` and `arguments` grow
                // together and share an index.
                calls << QString::fromStdString(call.method);
                arguments.push_back(call.arguments);
                // The outcome is fixed when the call arrives. Editing `errors` afterwards does not
                // alter an answer that is already held.
                MethodResult result = MethodResult::success();
                if (auto it = errors.find(call.method); it != errors.end()) {
                    const std::string &message = it->second.second;
                    // An empty message is sent as no message at all, which is how a test plays a
                    // platform error that carries only a code.
                    result = MethodResult::error(
                        it->second.first,
                        message.empty() ? std::nullopt : std::optional<std::string>(message));
                }
                if (held.count(call.method)) {
                    m_held.push_back({ std::move(reply), std::move(result) });
                    return;
                }
                reply(std::move(result));
            },
            &m_context);
    }

    // Answers the held calls in the order they arrived. It leaves `held` alone, so a test that
    // wants later calls answered at once clears that set first.
    void release()
    {
        // The list is moved out before any reply runs, because a reply can resume code that makes
        // another held call. That call then lands in the emptied `m_held` instead of growing the
        // vector being looped over.
        auto pending = std::move(m_held);
        m_held.clear();
        for (auto &[reply, result] : pending)
            reply(std::move(result));
    }

    // The arguments of the last call of `method`.
    const EncodableMap *lastArguments(const QString &method) const
    {
        // Searches from the newest call back. The result is null when the method was never called
        // or its arguments were not a map. It points into `arguments`, so read it before more
        // calls are logged or the log is cleared.
        for (int i = int(calls.size()) - 1; i >= 0; --i) {
            if (calls[i] == method)
                return arguments[std::size_t(i)].getIf<EncodableMap>();
        }
        return nullptr;
    }

    // Declared ahead of `service` and `m_channel`, since both are initialised from it and members
    // are built in declaration order.
    engine::BinaryMessenger messenger;
    app::RecorderService service { messenger };
    QStringList calls;
    std::vector<EncodableValue> arguments;
    // Method name to error code and message. A method without an entry answers with success.
    std::map<std::string, std::pair<std::string, std::string>> errors;
    // Methods whose replies are kept until release(). The call itself is still logged at once.
    std::set<std::string> held;

private:
    QObject m_context;
    engine::MethodChannel m_channel { messenger, "pictarra/recorder" };
    std::vector<std::pair<engine::MethodChannel::Reply, MethodResult>> m_held;
};

// A null map, a missing key and a value of another type all read as false, so a true result proves
// the flag was really sent.
bool boolArgument(const EncodableMap *map, const char *key)
{
    if (!map)
        return false;
    const auto it = map->find(EncodableValue(key));
    const bool *value = it == map->end() ? nullptr : it->second.getIf<bool>();
    return value && *value;
}

// Gives an empty string for a null map, a missing key or a value that is not text.
QString textArgument(const EncodableMap *map, const char *key)
{
    if (!map)
        return {};
    const auto it = map->find(EncodableValue(key));
    const std::string *value = it == map->end() ? nullptr : it->second.getIf<std::string>();
    return value ? QString::fromStdString(*value) : QString();
}

// Joins the scripted recorder to the home fixture. A test writes any settings it needs, calls
// start() to get `home`, and then drives it through shortcuts, tray items or direct calls. Tests
// that go round more than once delete `home` and set it to null before the next start().
class RecordingFlow : public HomeFixture
{
protected:
    void SetUp() override
    {
        // Checked before the base set-up, so a build without recording skips the test without
        // preparing anything.
        if (!app::recordingAvailable)
            GTEST_SKIP() << "recording is not offered in this build";
        HomeFixture::SetUp();
        ASSERT_TRUE(videos.isValid());
        // The recorder service, the folder opener and the settings are all in place before a test
        // calls start().
        recorderService = &recorder.service;
        // The folder is taken by value so that the coroutine keeps its own copy. It is noted
        // before the refusal is thrown, so `shownFolders` records refused attempts too, and the
        // exception reaches whoever awaits the task.
        showFolder = [this](QString folder) -> QCoro::Task<> {
            shownFolders << folder;
            if (!folderRefusal.isEmpty())
                throw std::runtime_error(folderRefusal.toStdString());
            co_return;
        };
        // Points recordings at "Videos" inside the temporary directory. That subfolder is not
        // created here, so a test can tell that the controller made it. The shortcut options are
        // left out and keep their defaults.
        writeSettings(QStringLiteral(R"({"recording":{"folder":"%1"}})")
                          .arg(videos.filePath(QStringLiteral("Videos")))
                          .toUtf8());
    }

    // The menu as text in display order, with "-" for a separator, so that it can be compared as a
    // plain list.
    QStringList trayLabels() const
    {
        QStringList labels;
        for (const auto &item : fake.tray.menu)
            labels << (item.separator ? QStringLiteral("-") : item.label);
        return labels;
    }

    // Looked up afresh on each call, and null when no dialog is open. It needs a live `home`.
    app::ModalDialog *dialog() const { return home->findChild<app::ModalDialog *>(); }

    // The record shortcut's full-screen recording with nothing on screen, running.
    void startHiddenRecording()
    {
        // An ASSERT in a helper leaves only the helper, not the test that called it. The wait is
        // for the logged call, not its answer, so this also works while "start" is held.
        start();
        ASSERT_TRUE(fake.hotKey.press(QStringLiteral("record")));
        ASSERT_TRUE(waitFor([&] { return recorder.calls.contains("start"); }));
        settle();
    }

    void clickTray(const QString &key) { fake.tray.clickItem(key); }

    QTemporaryDir videos;
    ScriptedRecorder recorder;
    QStringList shownFolders;
    QString folderRefusal;
};

} // namespace

TEST_F(RecordingFlow, RecordShortcutRecordsTheMonitorWithNothingOnScreen)
{
    startHiddenRecording();
    const auto *start = recorder.lastArguments("start");
    EXPECT_TRUE(boolArgument(start, "monitorAtCursor"));
    const QString path = textArgument(start, "path");
    // The prefix covers the configured folder and the start of the file name; the rest of the name
    // is left open.
    EXPECT_TRUE(path.startsWith(videos.filePath("Videos/Pictarra "))) << path.toStdString();
    EXPECT_TRUE(QDir(videos.filePath("Videos")).exists());

    // Nothing of ours is mapped; the tray says it records and offers pause and stop.
    EXPECT_EQ(f().view, View::recording);
    EXPECT_TRUE(f().recordingHidden);
    EXPECT_EQ(fake.windowManager.showCount, 0);
    EXPECT_FALSE(fake.windowManager.visible);
    EXPECT_EQ(qobject_cast<app::RecordingScreen *>(home->currentScreen()), nullptr);
    EXPECT_EQ(fake.tray.toolTip, "Pictarra — recording");
    // Only the first three entries are compared, so the rest of the menu can change without
    // touching this test.
    EXPECT_EQ(trayLabels().mid(0, 3), (QStringList { "Pause recording", "Stop recording", "-" }));

    // Pause and resume from the shortcut; the tray item follows.
    fake.hotKey.press(QStringLiteral("pause"));
    // The label changes after the recorder has been called, so waiting for it first makes the
    // check of the last call dependable.
    ASSERT_TRUE(waitFor([&] { return trayLabels().value(0) == "Resume recording"; }));
    EXPECT_EQ(recorder.calls.last(), "pause");
    clickTray(QStringLiteral("pause_recording"));
    ASSERT_TRUE(waitFor([&] { return trayLabels().value(0) == "Pause recording"; }));
    EXPECT_EQ(recorder.calls.last(), "resume");

    // Opening a window does nothing while it records.
    home->openWindow(View::settings);
    EXPECT_EQ(fake.windowManager.showCount, 0);
    EXPECT_EQ(fake.windowManager.log.count("show"), 0);
}

TEST_F(RecordingFlow, ShortcutOrTrayStopSavesAndNamesTheFileInTheTooltip)
{
    // Both ways of stopping go through the same checks, each on a fresh `home`.
    for (const bool byTray : { false, true }) {
        SCOPED_TRACE(byTray ? "tray" : "shortcut");
        startHiddenRecording();
        const QString path = textArgument(recorder.lastArguments("start"), "path");
        if (byTray)
            clickTray(QStringLiteral("stop_recording"));
        else
            fake.hotKey.press(QStringLiteral("record"));
        ASSERT_TRUE(waitFor([&] { return fake.tray.toolTip.contains("saved"); }));
        settle();
        EXPECT_EQ(f().view, View::home);
        EXPECT_EQ(recorder.calls.filter("stop").size(), 1);
        // section('/', -1) keeps what follows the last slash: a path ending in "/Videos/Pictarra
        // x.mp4" gives "Pictarra x.mp4".
        EXPECT_EQ(fake.tray.toolTip, "Pictarra — saved " + path.section('/', -1));
        EXPECT_FALSE(fake.tray.toolTip.contains('/'));
        EXPECT_EQ(trayLabels().value(0), "Sign In…");
        EXPECT_FALSE(fake.windowManager.visible);
        EXPECT_EQ(dialog(), nullptr);
        // Click-through off on the way back, twice.
        EXPECT_EQ(recorder.calls.filter("setClickThrough").size(), 2);
        EXPECT_FALSE(boolArgument(recorder.lastArguments("setClickThrough"), "enabled"));
        delete home;
        home = nullptr;
        // Both logs are emptied together to keep their indexes paired. Without this the second
        // round would count two stops, and its wait for "start" would be met by the first round's
        // entry.
        recorder.calls.clear();
        recorder.arguments.clear();
    }
}

TEST_F(RecordingFlow, FailuresShowCouldntRecordOverTheHomeWindow)
{
    struct Case
    {
        const char *failingMethod;
        std::pair<std::string, std::string> error;
        QString shown;
    };
    const Case cases[] = {
        { "start",
          { "start_failed", "Creating the video file failed (0x0000000D)" },
          "Creating the video file failed (0x0000000D)" },
        { "stop", { "stop_failed", "No video frames were captured" },
          "No video frames were captured" },
        // A platform error without a message gets the screen's own words.
        { "start", { "start_failed", "" }, "The recording could not start." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failingMethod);
        // Assigning the whole map drops the previous case's error, so exactly one method fails per
        // round.
        recorder.errors = { { c.failingMethod, c.error } };
        // A "start" left over from the last case would satisfy the wait in startHiddenRecording()
        // before the new call was made.
        recorder.calls.clear();
        recorder.arguments.clear();
        startHiddenRecording();
        // A failing stop needs a recording that runs, so the shortcut is pressed a second time.
        // The failing starts bring up the dialog by themselves.
        if (std::string(c.failingMethod) == "stop")
            fake.hotKey.press(QStringLiteral("record"));
        ASSERT_TRUE(waitFor([&] { return dialog() != nullptr; }));
        EXPECT_EQ(dialog()->title(), "Couldn't record");
        EXPECT_EQ(dialog()->text(), c.shown);
        EXPECT_EQ(f().view, View::home);
        EXPECT_TRUE(fake.windowManager.visible);
        EXPECT_EQ(fake.windowManager.size, QSizeF(480, 460));
        EXPECT_GE(fake.windowManager.centerCount, 1);
        EXPECT_EQ(fake.tray.toolTip, "Pictarra");
        ASSERT_NE(dialog()->confirmButton(), nullptr);
        EXPECT_EQ(dialog()->confirmButton()->text(), "OK");
        // The message can only be acknowledged: there is an OK button and no second choice.
        EXPECT_EQ(dialog()->dismissButton(), nullptr);
        delete home;
        home = nullptr;
    }
}

TEST_F(RecordingFlow, AStopWhileTheStartIsOnItsWayStopsThatRecordingAndRemovesItsFile)
{
    // Keeps the recorder's answer back, so the second press of the shortcut arrives before the
    // controller knows whether the recording began.
    recorder.held = { "start" };
    startHiddenRecording();
    const QString path = textArgument(recorder.lastArguments("start"), "path");
    fake.hotKey.press(QStringLiteral("record"));
    // Back once click-through is off the second time.
    ASSERT_TRUE(waitFor([&] { return recorder.calls.filter("setClickThrough").size() == 2; }));
    settle();
    EXPECT_EQ(f().view, View::home);
    // Cancelled: back in the tray with nothing said and nothing saved.
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(fake.windowManager.visible);
    EXPECT_EQ(fake.tray.toolTip, "Pictarra");
    // With the start still unanswered, no stop has been sent; it follows once the late answer
    // comes in.
    EXPECT_FALSE(recorder.calls.contains("stop"));

    // The recorder starts after all, and has begun the file.
    QFile file(path);
    // The scripted recorder writes no files, so the test puts one at the requested path. It is
    // closed again because Windows does not normally let an open file be removed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    recorder.held.clear();
    recorder.release();
    ASSERT_TRUE(waitFor([&] { return recorder.calls.contains("stop"); }));
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(path); }));
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(fake.tray.toolTip, "Pictarra");
}

TEST_F(RecordingFlow, QuittingWhileRecordingSavesBeforeTheProgramEnds)
{
    // Holding the answer to "stop" keeps the saving phase open long enough for a second quit to
    // fall into it.
    recorder.held = { "stop" };
    startHiddenRecording();
    clickTray(QStringLiteral("exit"));
    ASSERT_TRUE(waitFor([&] { return recorder.calls.contains("stop"); }));
    // A second quit while the file is being finished does not cut it short.
    clickTray(QStringLiteral("exit"));
    // Gives a premature exit time to show itself before the list of exit codes is checked.
    settle(50);
    EXPECT_TRUE(exitCodes.empty());
    recorder.held.clear();
    recorder.release();
    ASSERT_TRUE(waitFor([&] { return !exitCodes.empty(); }));
    // One entry with code 0: the two quit requests together end the program once, and the next
    // check finds a single stop.
    EXPECT_EQ(exitCodes, std::vector<int> { 0 });
    EXPECT_EQ(recorder.calls.filter("stop").size(), 1);
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(RecordingFlow, ScreenRecordingsMakeTheCoverSeeThroughAndTheWayBackRestoresIt)
{
    start();
    // An area chosen in the editor in record mode.
    home->captureRegion(false, true);
    // The view alone is not enough: the capture must also have finished before an area can be
    // handed over.
    ASSERT_TRUE(waitFor([&] { return f().view == View::capture && !f().capturing; }));
    EXPECT_TRUE(f().recordMode);
    home->beginRecording(QRectF(100, 100, 640, 360));
    settle();
    EXPECT_EQ(f().view, View::recording);
    EXPECT_EQ(f().recordRect, QRectF(100, 100, 640, 360));
    // The still picture taken for choosing the area is dropped once recording begins, so the live
    // screen shows through.
    EXPECT_FALSE(f().capturedImage.has_value());
    EXPECT_FALSE(f().recordingHidden);
    EXPECT_TRUE(fake.windowManager.alwaysOnTop);
    EXPECT_EQ(fake.windowManager.background.alpha(), 0);
    EXPECT_NE(qobject_cast<app::RecordingScreen *>(home->currentScreen()), nullptr);
    EXPECT_EQ(fake.tray.toolTip, "Pictarra — recording");

    // An ending as passed to endRecording(): a path means saved, neither path nor error means
    // cancelled, and an error means failed.
    struct Case
    {
        QString error;
        std::optional<QString> path;
        bool dialogShown;
        QString tooltip;
    };
    // The saved file's name stays in the tooltip: a cancel or a failure later changes nothing.
    const QString saved = QStringLiteral("Pictarra — saved Pictarra 2026-03-07 09-05-02.mp4");
    // The order matters. The first ending puts the file name in the tooltip, and the other two
    // check that it survives them.
    const Case endings[] = {
        { {}, QStringLiteral("/v/Pictarra 2026-03-07 09-05-02.mp4"), false, saved },
        { {}, std::nullopt, false, saved },
        { QStringLiteral("Already recording"), std::nullopt, true, saved },
    };
    for (const Case &c : endings) {
        SCOPED_TRACE(c.tooltip.toStdString() + " " + c.error.toStdString());
        home->beginRecording(QRectF(0, 0, 200, 200));
        // Counted just before the recording ends, so the two further calls awaited below belong to
        // the way back and not to earlier rounds.
        const qsizetype clickThroughCalls = recorder.calls.filter("setClickThrough").size();
        home->endRecording(c.error, c.path);
        ASSERT_TRUE(waitFor([&] {
            return recorder.calls.filter("setClickThrough").size() >= clickThroughCalls + 2 &&
                (c.dialogShown ? dialog() != nullptr : !fake.windowManager.visible);
        }));
        settle();
        EXPECT_EQ(f().view, View::home);
        EXPECT_FALSE(fake.windowManager.alwaysOnTop);
        // The colour is opaque again (alpha 0xFF), where the recording had set alpha 0.
        EXPECT_EQ(fake.windowManager.background, QColor::fromRgba(0xFF04141A));
        EXPECT_EQ(fake.windowManager.titleBarStyle, plugins::TitleBarStyle::normal);
        EXPECT_FALSE(fake.windowManager.fullScreen);
        EXPECT_FALSE(f().recordRect.has_value());
        EXPECT_FALSE(f().recordMode);
        EXPECT_EQ(fake.windowManager.visible, c.dialogShown);
        EXPECT_EQ(dialog() != nullptr, c.dialogShown);
        EXPECT_EQ(fake.tray.toolTip, c.tooltip);
        if (dialog()) {
            EXPECT_EQ(dialog()->text(), c.error);
            // Closes the dialog through its button, found by object name, as a user would.
            dialog()->findChild<QPushButton *>("confirm")->click();
            settle();
        }
    }
}

TEST_F(RecordingFlow, RecordShortcutFollowsTheSettingsChoices)
{
    struct Case
    {
        bool startsFullScreen;
        bool showsControls;
        View view;
        bool windowShown;
    };
    const Case cases[] = {
        { false, false, View::capture, true }, // the area selection first
        { true, true, View::recording, true }, // the recording screen over the whole monitor
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.startsFullScreen << c.showsControls);
        // The two flags are filled in as JSON literals: the second case gives
        // {"recording":{"hotKeyStartsFullScreen":true,"hotKeyShowsControls":true}}. They are
        // written before start(), so the new `home` begins with them.
        writeSettings(QStringLiteral(R"({"recording":{"hotKeyStartsFullScreen":%1,)"
                                     R"("hotKeyShowsControls":%2}})")
                          .arg(c.startsFullScreen ? "true" : "false",
                               c.showsControls ? "true" : "false")
                          .toUtf8());
        start();
        fake.hotKey.press(QStringLiteral("record"));
        ASSERT_TRUE(waitFor([&] { return f().view == c.view && !f().capturing; }));
        settle();
        EXPECT_EQ(fake.windowManager.visible, c.windowShown);
        if (c.view == View::capture) {
            EXPECT_TRUE(f().recordMode);
            // Choosing an area is done on a captured picture of the screen, so one must be present
            // here.
            EXPECT_TRUE(f().capturedImage.has_value());
        } else {
            // No frozen picture and no area: the screen covers the monitor under the pointer.
            EXPECT_FALSE(f().capturedImage.has_value());
            EXPECT_FALSE(f().recordRect.has_value());
            EXPECT_TRUE(fake.grabber.grabs.empty());
            EXPECT_TRUE(fake.windowManager.fullScreen);
            EXPECT_TRUE(fake.windowManager.alwaysOnTop);
            EXPECT_EQ(fake.windowManager.background.alpha(), 0);
            // Made see-through before it was mapped.
            const auto &log = fake.windowManager.log;
            EXPECT_LT(log.indexOf("background"), log.lastIndexOf("show"));
            EXPECT_NE(qobject_cast<app::RecordingScreen *>(home->currentScreen()), nullptr);
        }
        delete home;
        home = nullptr;
        // The fakes outlive `home`, so their logs are emptied by hand. Otherwise grabs made in the
        // area case would fail the next case's check that nothing was grabbed.
        fake.windowManager.log.clear();
        fake.grabber.grabs.clear();
    }
}

TEST_F(RecordingFlow, RecordingShortcutsAreRegisteredAndReportedWithTheirSuffixes)
{
    start();
    QStringList identifiers;
    // The recording shortcuts are kept in a list apart from `registered`, which holds a single
    // entry here.
    for (const auto &r : fake.hotKey.recordingRegistered)
        identifiers << r.hotKey.identifier;
    EXPECT_EQ(identifiers, (QStringList { "overlay", "record", "pause" }));
    EXPECT_EQ(fake.hotKey.registered.size(), 1u);
    EXPECT_TRUE(f().unavailableHotKeys.isEmpty());
    delete home;
    home = nullptr;

    // Alt + X and Ctrl + Alt + P held by another program.
    fake.hotKey.takenKeys = { plugins::PhysicalKey { 0x0007001B },
                              plugins::PhysicalKey { 0x00070013 } };
    // The taken keys are set before this start, because the shortcuts are registered while it
    // runs.
    start();
    // Each entry is the key combination followed by the shortcut's identifier in brackets.
    // "record" is absent because its key was free.
    EXPECT_EQ(f().unavailableHotKeys,
              (QStringList { "Alt + X (overlay)", "Ctrl + Alt + P (pause)" }));
    // The capture shortcut itself is fine.
    EXPECT_TRUE(f().hotKeyActive);
    auto *warning = dialog();
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->text().startsWith("Alt + X (overlay), Ctrl + Alt + P (pause) are "));

    // The overlay shortcut opens the quick overlay; pause does nothing when nothing records.
    warning->findChild<QPushButton *>("dismiss")->click();
    settle();
    fake.hotKey.takenKeys.clear();
    // Registers again now that the keys are free; the overlay and pause presses below depend on
    // it.
    ASSERT_TRUE(home->registerHotKey());
    ASSERT_TRUE(fake.hotKey.press(QStringLiteral("pause")));
    settle(20);
    EXPECT_FALSE(recorder.calls.contains("pause"));
    ASSERT_TRUE(fake.hotKey.press(QStringLiteral("overlay")));
    ASSERT_TRUE(waitFor([&] { return f().view == View::overlay && !f().capturing; }));
}

TEST_F(RecordingFlow, OpeningAWindowSwitchesClickThroughOff)
{
    start();
    home->openWindow(View::about);
    // Waiting for the call first matters, since boolArgument() would also give false if nothing
    // had been sent.
    ASSERT_TRUE(waitFor([&] { return recorder.calls.contains("setClickThrough"); }));
    EXPECT_FALSE(boolArgument(recorder.lastArguments("setClickThrough"), "enabled"));
}

TEST_F(RecordingFlow, RecordingsFolderIsCreatedAndShownOrTheReasonSaid)
{
    start();
    const QString folder = videos.filePath(QStringLiteral("Videos"));
    home->openRecordingsFolder();
    ASSERT_TRUE(waitFor([&] { return !shownFolders.isEmpty(); }));
    EXPECT_EQ(shownFolders, QStringList { folder });
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(dialog(), nullptr);

    folderRefusal = QStringLiteral("no file manager is set up to show folders");
    home->openRecordingsFolder();
    ASSERT_TRUE(waitFor([&] { return dialog() != nullptr; }));
    // The text of the thrown exception is shown after a fixed opening.
    EXPECT_EQ(dialog()->text(),
              "Couldn't open the folder: no file manager is set up to show folders");
    // Closed before the next attempt, or the later wait for a dialog would be met by this old one.
    dialog()->findChild<QPushButton *>("confirm")->click();
    settle();

    // A folder that cannot be made: a file stands where its parent should be.
    QFile blocker(videos.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "file" is now a plain file, so no folder "file/Videos" can be created beneath it.
    home->saveRecordingSettings(f().settings.recording().copyWith(
        { .folder = std::optional<QString>(videos.filePath(QStringLiteral("file/Videos"))) }));
    // With the refusal cleared, an error can no longer come from the folder opener, only from
    // making the folder. The emptied list then shows that the opener was not reached.
    folderRefusal.clear();
    shownFolders.clear();
    home->openRecordingsFolder();
    ASSERT_TRUE(waitFor([&] { return dialog() != nullptr; }));
    EXPECT_TRUE(dialog()->text().startsWith("Couldn't open the folder: "));
    EXPECT_TRUE(shownFolders.isEmpty());
}
