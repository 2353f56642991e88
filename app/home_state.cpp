/*
 * Runs the program's root window: it starts up into the tray, reacts to tray, window, shortcut and
 * instance events, and keeps settings, theme and window state in step. Handlers change m_fields
 * and then call rebuild, which refreshes or replaces the one visible screen; window calls follow
 * where size or visibility changes too. Longer steps are coroutines started through runDetached,
 * with their errors going to stepFailed, and those that go on using the object after an await
 * check a QPointer first. The recording view is guarded: opening another window or closing this
 * one is ignored while it is up.
 */
#include "app/home_state.h"

#include "app/controls/chrome/modal_dialog.h"
#include "app/controls/chrome/sign_in_dialog.h"
#include "app/recording_available.h"
#include "app/services/recorder_service.h"
#include "app/screens/screen.h"
#include "app/services/autostart_entry.h"
#include "app/services/memory_trim.h"
#include "app/services/one_shot_timer.h"
#include "app/services/settings_service.h"
#include "app/services/tray_service.h"
#include "app/theme/theme_mode.h"
#include "engine/method_channel.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>

namespace pictarra::app {

namespace {

// A hidden window is trimmed only when it stays hidden this long.
constexpr std::chrono::seconds kTrimDelay { 2 };
// How long quitting waits for a stopped recording to leave its view; the file is written by
// then, only the window's way back is left.
constexpr std::chrono::seconds kRecordingEndWait { 10 };

// Home, about, help and profile fall under the default and share one size, which lets switchView
// move between them without touching the window.
QSizeF windowSizeFor(View view)
{
    switch (view) {
    case View::preferences:
        return { 460, 250 };
    case View::settings:
        return { 720, 640 };
    default:
        return { 480, 460 };
    }
}

} // namespace

FramewellHomeState::FramewellHomeState(Dependencies deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    // The missing dependencies are filled in before initState, so later code can call these three
    // without checking them.
    if (!m_deps.exitProcess)
        m_deps.exitProcess = [](int code) { QCoreApplication::exit(code); };
    if (!m_deps.trimWorkingSet)
        m_deps.trimWorkingSet = [] { app::trimWorkingSet(); };
    if (!m_deps.trimTimer)
        m_deps.trimTimer = makeOneShotTimer();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Comes last because initState calls rebuild, which adds the first screen to the layout made
    // above.
    initState();
}

FramewellHomeState::~FramewellHomeState()
{
    dispose();
}

// Registers the listeners that dispose removes again; anything added here needs its counterpart
// there.
void FramewellHomeState::initState()
{
    windowManager().addListener(this);
    m_deps.platform.tray->addListener(this);
    m_appearanceHandler = m_deps.platform.appearance->addChangeHandler([self = QPointer(this)] {
        if (self)
            self->didChangePlatformBrightness();
    });
    if (m_deps.messenger) {
        m_instanceChannel =
            std::make_unique<engine::MethodChannel>(*m_deps.messenger, "pictarra/instance");
        m_instanceChannel->setMethodCallHandler(
            [this](const engine::MethodCall &call, engine::MethodChannel::Reply reply) {
                onInstanceCall(call, reply);
            },
            this);
    }
    rebuild();
    // Started, not awaited, from the event loop: by then the host has adopted the root, so the
    // window the start-up shows is the host's.
    QTimer::singleShot(0, this, [this] { runDetached(bootstrap(), stepFailed("start-up")); });
}

DetachedErrorHandler FramewellHomeState::stepFailed(const char *step)
{
    // Keeps the bare pointer, not a copy of the text, and may use it long after this call, so the
    // step must be a string literal or live as long.
    return [step](std::exception_ptr error) {
        std::fprintf(stderr, "Pictarra: %s failed: %s\n", step, qPrintable(errorMessage(error)));
    };
}

// Order matters: the settings are loaded first because the theme and the shortcut depend on them,
// the tray handlers are in place before the window hides, and the messages come last, after the
// window's first state is settled.
QCoro::Task<> FramewellHomeState::bootstrap()
{
    QPointer self(this);
    // Closing is held back so that onWindowClose can send the window to the tray and leave the
    // program running.
    windowManager().setPreventClose(true);
    m_fields.settings = m_deps.settingsService->load();
    applyTheme(m_fields.settings.themeMode());
    m_deps.trayService->init({
        .about =
            [self] {
                if (self)
                    self->openWindow(View::about);
            },
        .capture =
            [self] {
                if (self)
                    runDetached(self->captureRegion(), stepFailed("capture"));
            },
        .exit =
            [self] {
                if (self)
                    runDetached(self->quit(), stepFailed("quit"));
            },
        .help =
            [self] {
                if (self)
                    self->openWindow(View::help);
            },
        .options =
            [self] {
                if (self)
                    self->openWindow(View::settings);
            },
        .signIn =
            [self] {
                if (self)
                    runDetached(self->showSignInComingSoon(), stepFailed("sign-in notice"));
            },
        .pauseRecording =
            [self] {
                if (self)
                    runDetached(self->togglePauseRecording(), stepFailed("pause or resume"));
            },
        .stopRecording =
            [self] {
                if (self)
                    runDetached(self->stopRecording(), stepFailed("stopping the recording"));
            },
    });
    m_deps.platform.hotKey->setDesktopTriggerHandler([self] {
        if (self)
            self->onDesktopTrigger();
    });
    // The result is kept for later: a warning at this point would be followed at once by hiding
    // the window.
    const bool registered = registerHotKey();
    hideWindow();
    // Without a tray on the desktop the icon would be the only way in: show the home window
    // instead of leaving an invisible program.
    if (!m_deps.platform.tray->isAvailable())
        openWindow(View::home);
    if (!registered) {
        auto warning = warnHotKeyUnavailable();
        co_await warning;
    } else {
        auto explanation = explainShortcutBinding();
        co_await explanation;
    }
}

// Applies a mode without storing it in the settings, which is what lets the settings screen
// preview one and drop it again. The window frame knows only light and dark, so the system mode is
// resolved to the platform's current brightness.
void FramewellHomeState::applyTheme(ThemeMode mode)
{
    themeMode().setValue(mode);
    plugins::Brightness brightness = plugins::Brightness::light;
    switch (mode) {
    case ThemeMode::dark:
        brightness = plugins::Brightness::dark;
        break;
    case ThemeMode::light:
        brightness = plugins::Brightness::light;
        break;
    case ThemeMode::system:
        brightness = m_deps.platform.appearance->platformBrightness();
        break;
    }
    windowManager().setBrightness(brightness);
}

void FramewellHomeState::didChangePlatformBrightness()
{
    // With a fixed dark or light mode a change on the desktop has no effect.
    if (themeMode().value() == ThemeMode::system) {
        applyTheme(ThemeMode::system);
        themeMode().platformChanged();
    }
}

// Switches to a view and brings the window up at that view's size. During a recording it does
// nothing, so tray items that lead here cannot push the recording screen aside.
void FramewellHomeState::openWindow(View view)
{
    if (m_fields.view == View::recording)
        return;
    // Tested before the view is overwritten below, since the old view tells whether the window is
    // still a full-screen cover. That must be undone before setSize, or the size would be set on a
    // full-screen window.
    if (m_fields.view == View::capture || m_fields.view == View::overlay ||
        m_fields.overlayPrewarmed) {
        restoreNormalWindowChrome();
        m_fields.overlayPrewarmed = false;
    }
    m_fields.view = view;
    discardCapture();
    // showWindow rebuilds once more, but view and picture are then unchanged, so the second pass
    // keeps this screen and just updates it and turns its animations on.
    rebuild();
    windowManager().setSize(windowSizeFor(view));
    windowManager().centerOnCursorScreen();
    windowManager().setSkipTaskbar(false);
    // A window never opens click-through, whatever a recording left behind.
    if (recordingAvailable && m_deps.recorderService)
        runDetached(m_deps.recorderService->setClickThrough(false),
                    stepFailed("switching click-through off"));
    showWindow();
    windowManager().focus();
}

void FramewellHomeState::showWindow()
{
    // Set before rebuild, which reads it to decide on focus and animations.
    m_fields.windowShown = true;
    rebuild();
    windowManager().show();
}

void FramewellHomeState::hideWindow()
{
    m_fields.windowShown = false;
    rebuild();
    windowManager().hide();
    scheduleTrim();
}

void FramewellHomeState::scheduleTrim()
{
    // The flag is read again when the timer fires: hidden at 0 s and shown at 1 s, the window is
    // found visible at 2 s and nothing is trimmed.
    m_deps.trimTimer->start(kTrimDelay, [self = QPointer(this)] {
        if (self && !self->m_fields.windowShown)
            self->m_deps.trimWorkingSet();
    });
}

void FramewellHomeState::minimizeToTray()
{
    windowManager().setSkipTaskbar(true);
    hideWindow();
    prewarmOverlay();
}

// Errors are swallowed so that openWindow and onWindowClose still go on to show or hide the window
// when the desktop refuses a change.
void FramewellHomeState::restoreNormalWindowChrome()
{
    try {
        windowManager().setFullScreen(false);
        windowManager().setTitleBarStyle(plugins::TitleBarStyle::normal, true);
    } catch (...) { }
}

void FramewellHomeState::onWindowClose()
{
    if (m_fields.view == View::recording)
        return;
    // The window goes back to home before it hides, and the captured picture is released and not
    // held in the background.
    discardCapture();
    m_fields.view = View::home;
    rebuild();
    restoreNormalWindowChrome();
    windowManager().setSkipTaskbar(true);
    hideWindow();
}

QCoro::Task<> FramewellHomeState::quit()
{
    QPointer self(this);
    // A second quit while the first still saves the recording leaves the ending to the first.
    if (m_quitting)
        co_return;
    m_quitting = true;
    if (m_fields.view == View::recording) {
        // The recording is saved before the process ends, never lost; a stop that fails has
        // nothing left to save.
        try {
            auto stop = stopRecording();
            co_await stop;
        } catch (...) {
        }
        if (!self)
            co_return;
        // Waiting is needed only if the view has not changed yet; had the recording already ended,
        // its signal would be past and the wait would last the full 10 seconds. After a timeout
        // the process exits all the same.
        if (m_fields.view == View::recording) {
            auto ended = qCoro(this, &FramewellHomeState::recordingEnded, kRecordingEndWait);
            co_await ended;
            if (!self)
                co_return;
        }
    }
    m_deps.exitProcess(0);
}

void FramewellHomeState::openSettings(std::optional<QString> tab)
{
    // Stored before the window opens, because building the settings screen takes the tab out of
    // the field.
    m_fields.settingsTab = std::move(tab);
    openWindow(View::settings);
}

void FramewellHomeState::onInstanceCall(const engine::MethodCall &call,
                                        const std::function<void(engine::MethodResult)> &reply)
{
    if (call.method == "activate") {
        // A window already on screen is only focused, so a second start does not throw away the
        // view the user is in.
        if (m_fields.windowShown)
            windowManager().focus();
        else
            openWindow(View::home);
    } else if (call.method == "capture") {
        // Answered at once: the start that asked has already gone, and the capture takes as
        // long as the user keeps the cover open.
        runDetached(captureRegion(), stepFailed("capture"));
    }
    // Sent for method names not handled above as well, so the calling side always gets an answer
    // if it asked for one.
    if (reply)
        reply(engine::MethodResult::success());
}

QCoro::Task<> FramewellHomeState::showSignInComingSoon()
{
    QPointer self(this);
    openWindow(View::profile);
    if (!self || m_disposed)
        co_return;
    // The app:: prefix picks the free function; the bare name would find this member and call it
    // again.
    auto notice = app::showSignInComingSoon(this);
    co_await notice;
}

void FramewellHomeState::renameProfile(const QString &displayName)
{
    const AppSettings previous = m_fields.settings;
    m_fields.settings = m_fields.settings.copyWith({ .displayName = displayName });
    rebuild();
    saveOrRestore(previous);
}

// Takes the new settings into force first, then saves them, and rolls back if saving fails. The
// shortcut is registered only after a successful save, so a failed one leaves the current
// registration alone.
QCoro::Task<> FramewellHomeState::saveSettings(AppSettings settings)
{
    QPointer self(this);
    const AppSettings previous = m_fields.settings;
    m_fields.settings = std::move(settings);
    rebuild();
    applyTheme(m_fields.settings.themeMode());
    if (!saveOrRestore(previous)) {
        // saveOrRestore puts the settings back but not the theme applied above, so that is undone
        // here.
        applyTheme(previous.themeMode());
        co_return;
    }
    if (!registerHotKey()) {
        auto warning = warnHotKeyUnavailable();
        co_await warning;
    }
}

void FramewellHomeState::saveRecordingSettings(RecordingSettings recording)
{
    const AppSettings previous = m_fields.settings;
    m_fields.settings = m_fields.settings.copyWith({ .recording = std::move(recording) });
    rebuild();
    saveOrRestore(previous);
}

// Expects m_fields.settings to hold the new values already and `previous` a copy made before the
// change. On false the old values are back and the screen is rebuilt.
bool FramewellHomeState::saveOrRestore(const AppSettings &previous)
{
    try {
        m_deps.settingsService->save(m_fields.settings);
        return true;
    } catch (const std::exception &error) {
        // The file still holds `previous`: what is in force must not claim otherwise.
        m_fields.settings = previous;
        rebuild();
        // Not awaited: the caller gets its false at once, while the message stays open until it is
        // answered.
        runDetached(showSaveFailure(QString::fromUtf8(error.what())),
                    stepFailed("the settings-not-saved message"));
        return false;
    }
}

QCoro::Task<> FramewellHomeState::showSaveFailure(QString reason)
{
    auto failure = showFailure(QStringLiteral("Settings not saved"),
                               QStringLiteral("Couldn't save settings: ") + reason);
    co_await failure;
}

QCoro::Task<> FramewellHomeState::showFailure(QString title, QString text)
{
    // The dialog belongs to this window, so a window hidden in the tray is brought up first.
    if (!m_fields.windowShown)
        openWindow(View::home);
    const ModalDialog::Content content { title, text, QString(), QStringLiteral("OK") };
    auto dialog = showModalDialog(this, content);
    co_await dialog;
}

void FramewellHomeState::setStartAtLogin(bool on)
{
    if (!m_deps.autostart)
        return;
    const std::optional<QString> error = m_deps.autostart->setEnabled(on);
    // Rebuilt after failure too, so the switch shows the entry's real state and not the one asked
    // for.
    rebuild();
    if (error) {
        runDetached(showFailure(QStringLiteral("Start at login not changed"),
                                QStringLiteral("Couldn't change ") + m_deps.autostart->path() +
                                    QStringLiteral(": ") + *error),
                    stepFailed("the start-at-login message"));
    }
}

// Three answers: nullopt where there is no autostart support at all, otherwise whether the entry
// is on.
std::optional<bool> FramewellHomeState::startAtLogin() const
{
    if (!m_deps.autostart)
        return std::nullopt;
    return m_deps.autostart->isEnabled();
}

void FramewellHomeState::dispose()
{
    // Makes a second call harmless, as when dispose has run before the destructor calls it.
    if (m_disposed)
        return;
    m_disposed = true;
    windowManager().removeListener(this);
    m_deps.platform.tray->removeListener(this);
    m_deps.platform.appearance->removeChangeHandler(m_appearanceHandler);
    m_deps.trimTimer->stop();
    m_deps.platform.hotKey->setDesktopTriggerHandler({});
    m_deps.platform.hotKey->unregisterAll();
    closeOutputCovers();
}

// Changes the screen alone; size, visibility and any captured picture stay as they are, which
// openWindow would change.
void FramewellHomeState::switchView(View view)
{
    m_fields.view = view;
    rebuild();
}

void FramewellHomeState::onTrayIconMouseDown()
{
    runDetached(captureFromTray(), stepFailed("capture from the tray"));
}

void FramewellHomeState::onTrayIconRightMouseDown()
{
    // The recording screen's own button may have paused or resumed since the menu was built.
    if (m_fields.view == View::recording)
        showRecordingInTray();
    // Shown last, so that the menu opens with the recording state refreshed above.
    m_deps.trayService->showMenu();
}

void FramewellHomeState::onTrayMenuItemClick(const plugins::TrayMenuItem &item)
{
    m_deps.trayService->handleMenuClick(item);
}

} // namespace pictarra::app
