// What the home controller hands each screen: inputs, and callbacks into its operations.
#include "app/home_state.h"

#include "app/models/hotkey_preset.h"
#include "app/recording_available.h"
#include "app/screens/capture/capture_outputs.h"
#include "app/screens/windows/about_screen.h"
#include "app/screens/windows/help_screen.h"
#include "app/screens/windows/home_screen.h"
#include "app/screens/windows/mac_preferences_screen.h"
#include "app/screens/windows/profile_screen.h"
#include "app/screens/recording/quick_overlay_screen.h"
#include "app/screens/capture/quickclip_capture_screen.h"
#include "app/screens/recording/recording_screen.h"
#include "app/screens/windows/settings_screen.h"
#include "app/services/recorder_service.h"

#include <QLayout>

#include <utility>

namespace pictarra::app {

namespace {

// Builds a screen of type S and remembers how to hand it fresh inputs on later rebuilds.
template<class S>
S *makeScreen(typename S::Inputs inputs, typename S::Actions actions,
              std::function<typename S::Inputs()> inputsNow, std::function<void()> &updater)
{
    // The screen has no parent yet; rebuild gives it one right after buildScreen returns.
    auto *screen = new S(std::move(inputs), std::move(actions));
    // The updater outlives the screen it was made for until the next build replaces it, hence the
    // weak pointer. It calls inputsNow on every update, so the screen gets values read at that
    // moment and not those it was built with.
    updater = [screen = QPointer<S>(screen), inputsNow = std::move(inputsNow)] {
        if (screen)
            screen->update(inputsNow());
    };
    return screen;
}

// The desktop's folder picker, starting nowhere in particular; none without a picker.
QCoro::Task<std::optional<QString>> pickAnyFolder(plugins::FileSelector *selector)
{
    if (!selector)
        co_return std::nullopt;
    auto picker = selector->pickFolder(std::nullopt);
    co_return co_await picker;
}

// The folder picker starting in `start`.
QCoro::Task<std::optional<QString>> pickFolderFrom(plugins::FileSelector *selector, QString start)
{
    // The start folder is taken by value because the coroutine may suspend, and a reference could
    // then point at a string the caller has already let go.
    if (!selector)
        co_return std::nullopt;
    auto picker = selector->pickFolder(std::move(start));
    co_return co_await picker;
}

// The recorder's audio devices, asked over "pictarra/recorder"; none without a messenger.
QCoro::Task<QList<AudioDevice>> listAudioDevices(engine::BinaryMessenger *messenger)
{
    if (!messenger)
        co_return QList<AudioDevice> {};
    // The service lives in the coroutine's frame, so it stays alive until the listing has been
    // answered.
    RecorderService recorder(*messenger);
    auto listing = recorder.listAudioDevices();
    co_return co_await listing;
}

std::optional<QString> bindingLabel(const std::optional<HotKeyBinding> &binding)
{
    // An unset binding stays an unset label, so the overlay can tell "no shortcut" from a shortcut
    // with some text.
    if (!binding)
        return std::nullopt;
    return binding->label();
}

} // namespace

// Brings the screen in line with m_fields and is called after each change to them. The same view
// with the same picture keeps its screen and gets fresh inputs, which preserves the screen's own
// state; another view or another picture gets a new screen.
void FramewellHomeState::rebuild()
{
    // Qt gives different image contents different cache keys, so a second capture in the same view
    // builds a new screen, while a changed setting leaves the key alone and merely updates. Zero
    // stands for having no picture.
    const qint64 imageKey = m_fields.capturedImage ? m_fields.capturedImage->cacheKey() : 0;
    if (m_screen && m_screenView == m_fields.view && m_screenImageKey == imageKey) {
        // Empty for the blank screen of a hidden recording, which has no inputs to refresh.
        if (m_updateScreen)
            m_updateScreen();
    } else {
        // Screens are replaced after the current event: a callback of the old screen may be
        // running right now.
        if (m_screen) {
            // deleteLater takes effect only back in the event loop; without hiding, the old screen
            // would share the layout with its successor until then.
            m_screen->hide();
            m_screen->deleteLater();
        }
        m_screenView = m_fields.view;
        m_screenImageKey = imageKey;
        m_screen = buildScreen();
        m_screen->setParent(this);
        layout()->addWidget(m_screen);
        m_screen->show();
        if (m_fields.windowShown)
            m_screen->setFocus(Qt::OtherFocusReason);
    }
    // Runs for kept and new screens alike, so showWindow and hideWindow need only set windowShown
    // and call rebuild to start or stop the animations.
    m_screen->setAnimationsEnabled(m_fields.windowShown);
}

// Creates the screen for the current view and sets m_updateScreen to match it, through makeScreen
// or, for a hidden recording, by clearing it. The caller takes over the unparented screen. Choices
// read from f here are fixed for the screen's life, whereas what the inputs lambdas read is looked
// up again on every update.
Screen *FramewellHomeState::buildScreen()
{
    QPointer self(this);
    // Callbacks hold the controller weakly: a screen may outlive it by one event.
    auto call = [self](auto fn) {
        // The check happens when the callback fires, not when it is made. The wrapper returns
        // nothing, so it does not suit actions that must hand a task back.
        return [self, fn](auto &&...args) {
            if (self)
                fn(*self, std::forward<decltype(args)>(args)...);
        };
    };
    const HomeFields &f = m_fields;

    switch (f.view) {
    case View::home: {
        auto inputs = [self] {
            return HomeScreen::Inputs { resolveHotKeyLabel(self->m_fields.settings),
                                        self->m_fields.hotKeyActive };
        };
        // Where recording is unavailable onRecord is an empty function. Its type is spelled out
        // because the conditional needs one common type, to which the lambda can convert.
        HomeScreen::Actions actions {
            .onCapture = call([](FramewellHomeState &s) {
                runDetached(s.captureRegion(), stepFailed("capture"));
            }),
            .onOpenSettings = call([](FramewellHomeState &s) { s.openSettings(); }),
            .onAbout = call([](FramewellHomeState &s) { s.switchView(View::about); }),
            .onProfile = call([](FramewellHomeState &s) { s.switchView(View::profile); }),
            .onQuit =
                call([](FramewellHomeState &s) { runDetached(s.quit(), stepFailed("quit")); }),
            .onMinimize = call([](FramewellHomeState &s) { s.minimizeToTray(); }),
            // The quick overlay, where the recording choices are.
            .onRecord = recordingAvailable ? call([](FramewellHomeState &s) {
                runDetached(s.captureRegion(true, false), stepFailed("opening the overlay"));
            })
                                           : std::function<void()>(),
        };
        return makeScreen<HomeScreen>(inputs(), std::move(actions), inputs, m_updateScreen);
    }
    case View::settings: {
        // The tab openSettings asked for is where this screen starts; it is handed over once, so
        // that the next opening (tray, home) starts on the first tab again.
        const std::optional<QString> tab = std::exchange(m_fields.settingsTab, std::nullopt);
        // The tab is captured by value: after openSettings("recording") the field is already
        // cleared, yet every later update of this same screen still hands over "recording".
        auto inputs = [self, tab] {
            return SettingsScreen::Inputs { self->m_fields.settings, recordingAvailable,
                                            self->startAtLogin(), self->m_fields.desktopTrigger,
                                            tab };
        };
        // The folder pickers and the device listing return tasks to the screen, which the call
        // wrapper cannot do, so they capture the service pointers directly and do not touch the
        // controller.
        SettingsScreen::Actions actions {
            .onSave = call([](FramewellHomeState &s, const AppSettings &settings) {
                runDetached(s.saveSettings(settings), stepFailed("saving the settings"));
            }),
            .onClose = call([](FramewellHomeState &s) {
                // A previewed theme is applied without being stored, so m_fields.settings still
                // holds the saved mode, and applying that one undoes the preview.
                s.applyTheme(s.m_fields.settings.themeMode());
                // openWindow and not switchView, because the size changes too: settings uses 720
                // by 640 and home 480 by 460.
                s.openWindow(View::home);
            }),
            .onPreviewTheme =
                call([](FramewellHomeState &s, ThemeMode mode) { s.applyTheme(mode); }),
            .onPickFolder = [selector =
                                 m_deps.platform.fileSelector] { return pickAnyFolder(selector); },
            // The compact preferences are reached from here; leaving drops the draft as back
            // does.
            .onOpenPreferences = call([](FramewellHomeState &s) {
                s.applyTheme(s.m_fields.settings.themeMode());
                s.openWindow(View::preferences);
            }),
            .onStartAtLogin = call([](FramewellHomeState &s, bool on) { s.setStartAtLogin(on); }),
            .onListAudioDevices = [messenger = m_deps.messenger]() { return
                                                                     listAudioDevices(messenger); },
            .onPickFolderFrom =
                [selector = m_deps.platform.fileSelector](QString start) {
                    return pickFolderFrom(selector, std::move(start));
                },
            .onOpenFolder =
                [launcher = m_deps.platform.urlLauncher](const QString &folder) {
                    if (launcher)
                        launcher->launch(QUrl::fromLocalFile(folder));
                },
        };
        return makeScreen<SettingsScreen>(inputs(), std::move(actions), inputs, m_updateScreen);
    }
    case View::preferences: {
        // The login state is not part of the settings; startAtLogin asks the autostart entry again
        // on each update, so the rebuild in setStartAtLogin shows the result.
        auto inputs = [self] {
            return MacPreferencesScreen::Inputs { self->m_fields.settings, self->startAtLogin() };
        };
        MacPreferencesScreen::Actions actions {
            .onSave = call([](FramewellHomeState &s, const AppSettings &settings) {
                runDetached(s.saveSettings(settings), stepFailed("saving the settings"));
            }),
            .onBack = call([](FramewellHomeState &s) { s.openWindow(View::home); }),
            .onStartAtLogin = call([](FramewellHomeState &s, bool on) { s.setStartAtLogin(on); }),
        };
        return makeScreen<MacPreferencesScreen>(inputs(), std::move(actions), inputs,
                                                m_updateScreen);
    }
    case View::capture: {
        auto inputs = [self] {
            return QuickclipCaptureScreen::Inputs { self->m_fields.capturedImage,
                                                    self->m_fields.settings.recording() };
        };
        // The actions need the outputs before the screen exists, and the outputs need the screen.
        // So they are created first, shared by the copy, save and upload callbacks, and attached
        // once the screen is built; the callbacks keep them alive.
        auto outputs = std::make_shared<CaptureOutputs>(
            OutputServices { m_deps.clipboardService, m_deps.saveService, m_deps.uploadService,
                             m_deps.notifier },
            call([](FramewellHomeState &s) { s.closeCapture(); }));
        // Outside record mode recordArea is an empty function. The mode is read once, here, so it
        // has to be set before the rebuild that creates this screen.
        QuickclipCaptureScreen::Actions actions {
            .close = call([](FramewellHomeState &s) { s.closeCapture(); }),
            .recordArea = f.recordMode ? call([](FramewellHomeState &s, const QRectF &rect) {
                s.beginRecording(rect);
            })
                                       : std::function<void(const QRectF &)>(),
            .recordingSettingsChanged =
                call([](FramewellHomeState &s, const RecordingSettings &recording) {
                    s.saveRecordingSettings(recording);
                }),
            .copy = [outputs] { outputs->copy(); },
            .save = [outputs] { outputs->save(); },
            .upload = [outputs] { outputs->upload(); },
        };
        auto *screen = makeScreen<QuickclipCaptureScreen>(inputs(), std::move(actions), inputs,
                                                          m_updateScreen);
        // Has to come before the screen is returned and shown, since its output actions can fire
        // from then on.
        outputs->attach(screen);
        return screen;
    }
    case View::overlay: {
        auto inputs = [self] {
            const RecordingSettings &recording = self->m_fields.settings.recording();
            return QuickOverlayScreen::Inputs { self->m_fields.capturedImage, recording,
                                                bindingLabel(recording.overlayHotKey()),
                                                bindingLabel(recording.recordHotKey()) };
        };
        QuickOverlayScreen::Actions actions {
            .onScreenshot = call([](FramewellHomeState &s) {
                runDetached(s.captureRegion(), stepFailed("capture"));
            }),
            // Chosen on screen: the recording shows its controls whatever the shortcut's
            // choice is.
            .onRecordScreen = call([](FramewellHomeState &s) {
                runDetached(s.recordFullScreen(true), stepFailed("recording the screen"));
            }),
            // The capture editor in record mode, over the same frozen picture.
            .onRecordArea = call([](FramewellHomeState &s) {
                runDetached(s.recordScreen(), stepFailed("recording an area"));
            }),
            .onOpenRecordings = call([](FramewellHomeState &s) {
                // The folder step runs up to its first await before the overlay is closed; closing
                // does not wait for the rest of it.
                runDetached(s.openRecordingsFolder(), stepFailed("opening the recordings folder"));
                s.closeCapture();
            }),
            .onOpenSettings =
                call([](FramewellHomeState &s) { s.openSettings(QStringLiteral("recording")); }),
            .onSettingsChanged =
                call([](FramewellHomeState &s, const RecordingSettings &recording) {
                    s.saveRecordingSettings(recording);
                }),
            .onClose = call([](FramewellHomeState &s) { s.closeCapture(); }),
        };
        return makeScreen<QuickOverlayScreen>(inputs(), std::move(actions), inputs, m_updateScreen);
    }
    case View::recording: {
        // Nothing of the program is shown: the controller drives the recorder itself.
        if (f.recordingHidden) {
            // Without this the previous screen's updater would stay in place, and a rebuild could
            // still feed that screen while it waits to be deleted.
            m_updateScreen = {};
            return new Screen;
        }
        auto inputs = [self] {
            return RecordingScreen::Inputs { .region = self->m_fields.recordRect,
                                             .settings = self->m_fields.settings.recording(),
                                             .recorder = self->m_deps.recorderService };
        };
        RecordingScreen::Actions actions {
            .onFinished = call([](FramewellHomeState &s, const QString &path) {
                // endRecording takes the error text first and the file's path second; an empty
                // text marks a recording that ended well, and onError below passes the text alone.
                runDetached(s.endRecording(QString(), path), stepFailed("ending the recording"));
            }),
            .onError = call([](FramewellHomeState &s, const QString &message) {
                runDetached(s.endRecording(message), stepFailed("ending the recording"));
            }),
        };
        return makeScreen<RecordingScreen>(inputs(), std::move(actions), inputs, m_updateScreen);
    }
    case View::about: {
        AboutScreen::Actions actions {
            .onBack = call([](FramewellHomeState &s) { s.switchView(View::home); }),
            .onOpenUrl = call([](FramewellHomeState &s, const QUrl &url) {
                if (s.m_deps.platform.urlLauncher)
                    s.m_deps.platform.urlLauncher->launch(url);
            }),
        };
        // This screen has no changing inputs, but it still gets an updater, so that rebuild treats
        // it like the others and the last screen's updater is replaced.
        return makeScreen<AboutScreen>(
            {}, std::move(actions), [] { return AboutScreen::Inputs {}; }, m_updateScreen);
    }
    case View::help: {
        auto inputs = [self] {
            return HelpScreen::Inputs { resolveHotKeyLabel(self->m_fields.settings) };
        };
        HelpScreen::Actions actions { .onBack = call([](FramewellHomeState &s) {
                                          // switchView is enough here: help, about, profile and
                                          // home share the default window size, so nothing has to
                                          // be resized or centred on the way back.
                                          s.switchView(View::home);
                                      }) };
        return makeScreen<HelpScreen>(inputs(), std::move(actions), inputs, m_updateScreen);
    }
    case View::profile: {
        auto inputs = [self] {
            return ProfileScreen::Inputs { self->m_fields.settings.displayName() };
        };
        ProfileScreen::Actions actions {
            .onRename =
                call([](FramewellHomeState &s, const QString &name) { s.renameProfile(name); }),
            .onBack = call([](FramewellHomeState &s) { s.switchView(View::home); }),
        };
        return makeScreen<ProfileScreen>(inputs(), std::move(actions), inputs, m_updateScreen);
    }
    }
    (void)f;
    // Reached only for a view without a case above. rebuild uses the result without a null check,
    // so a new View needs its own case here.
    return nullptr;
}

} // namespace pictarra::app
