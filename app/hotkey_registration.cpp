// The global capture shortcut of the home controller: registration and the warning dialog.
#include "app/home_state.h"

#include "app/controls/chrome/modal_dialog.h"
#include "app/models/hotkey_preset.h"
#include "app/recording_available.h"
#include "app/services/hotkey_availability.h"
#include "app/services/notice_memory.h"
#include "app/services/tray_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace pictarra::app {

namespace {
// Registration and the lookup in onDesktopTrigger both go by this identifier. They have to agree,
// or the desktop's answer for the capture shortcut would not be found.
const QString kCaptureShortcutId = QStringLiteral("capture");
} // namespace

bool FramewellHomeState::isHotKeyFree(const plugins::HotKey &hotKey)
{
    return app::isHotKeyFree(*m_deps.platform.hotKeyProbe, hotKey);
}

// Starts over each time: drops all shortcuts, registers the capture shortcut, then the recording
// ones, and publishes the outcome to the tray, the fields and the screen. Returns true only when
// nothing ended up in the unavailable list. With no capture shortcut chosen, `active` stays true
// and nothing is listed for it.
bool FramewellHomeState::registerHotKey()
{
    plugins::GlobalHotKey &plugin = *m_deps.platform.hotKey;
    // Comes before any probe, so that the checks below do not meet this program's own earlier
    // registrations.
    plugin.unregisterAll();
    // The description belonged to the registration just dropped; onDesktopTrigger fills it again
    // when the desktop answers.
    m_fields.desktopTrigger.clear();
    QStringList unavailable;
    std::optional<plugins::HotKey> hotKey = resolveHotKey(m_fields.settings);
    // A name that stays the same from one start to the next: where the desktop keeps our
    // shortcut (and what the user made of it), it finds it again by this name.
    if (hotKey)
        hotKey->identifier = kCaptureShortcutId;
    bool active = true;
    if (hotKey && !plugin.isAvailable()) {
        // Nothing can be registered in this session, and a probe would only report the
        // combination as taken: nobody holds it. explainShortcutBinding tells the user.
        active = false;
    } else if (hotKey) {
        active = isHotKeyFree(*hotKey);
        if (active) {
            try {
                // The plugin keeps this callback, so it holds a QPointer and does nothing once the
                // controller is gone.
                plugin.registerHotKey(*hotKey, [self = QPointer(this)](const auto &) {
                    if (self)
                        runDetached(self->captureRegion(), stepFailed("capture"));
                });
            } catch (const std::exception &) {
                // Free a moment ago, refused now: to the user it is taken all the same.
                active = false;
            }
        }
        // Covers all three ways to fail: no shortcuts in this session, combination taken,
        // registration refused. A label "Ctrl+1" is listed as "Ctrl+1 (screenshot)".
        if (!active)
            unavailable << resolveHotKeyLabel(m_fields.settings) + QStringLiteral(" (screenshot)");
    }
    // The hint is cleared in two cases: the shortcut failed, or none is chosen and `hotKey` itself
    // is empty.
    m_deps.trayService->setShortcutHint(active ? hotKey : std::nullopt);
    // Recording shortcuts are registered only in builds that offer recording.
    if (recordingAvailable && plugin.isAvailable())
        registerRecordingHotKeys(unavailable);
    // Both fields are set before rebuild(), which gives the screen its inputs from them.
    m_fields.unavailableHotKeys = unavailable;
    m_fields.hotKeyActive = active;
    rebuild();
    return unavailable.isEmpty();
}

// Adds to the registrations already made and appends failures to the caller's list, so it has to
// run after unregisterAll(). Each shortcut stands alone: one that is refused does not keep the
// next from being tried.
void FramewellHomeState::registerRecordingHotKeys(QStringList &unavailable)
{
    using Handler = void (*)(FramewellHomeState &);
    // The plugin's callbacks copy only `onPress` out of a row. It is a plain function pointer, so
    // nothing refers to this local table after the method returns.
    struct Shortcut
    {
        const std::optional<HotKeyBinding> &binding;
        const char *identifier;
        const char *suffix;
        Handler onPress;
    };
    const RecordingSettings &recording = m_fields.settings.recording();
    const Shortcut shortcuts[] = {
        { recording.overlayHotKey(), "overlay", " (overlay)",
          [](FramewellHomeState &s) {
              runDetached(s.captureRegion(true, false), stepFailed("opening the overlay"));
          } },
        { recording.recordHotKey(), "record", " (record)",
          [](FramewellHomeState &s) {
              // Read when the key is pressed, not when it is registered, so a changed full-screen
              // or controls option counts from the next press.
              const RecordingSettings &settings = s.m_fields.settings.recording();
              // The same key starts and stops: in the recording view it stops, whatever the
              // options say. Otherwise they choose between the full screen and an area.
              if (s.m_fields.view == View::recording)
                  runDetached(s.stopRecording(), stepFailed("stopping the recording"));
              else if (settings.hotKeyStartsFullScreen())
                  runDetached(s.recordFullScreen(settings.hotKeyShowsControls()),
                              stepFailed("recording the screen"));
              else
                  runDetached(s.recordScreen(), stepFailed("recording an area"));
          } },
        { recording.pauseHotKey(), "pause", " (pause)",
          [](FramewellHomeState &s) {
              runDetached(s.togglePauseRecording(), stepFailed("pause or resume"));
          } },
    };
    plugins::GlobalHotKey &plugin = *m_deps.platform.hotKey;
    for (const Shortcut &shortcut : shortcuts) {
        // A shortcut the user left unset is skipped and does not count as unavailable.
        if (!shortcut.binding)
            continue;
        const plugins::HotKey hotKey { QString::fromLatin1(shortcut.identifier),
                                       shortcut.binding->key(), shortcut.binding->modifiers(),
                                       plugins::HotKeyScope::system };
        bool free = isHotKeyFree(hotKey);
        if (free) {
            try {
                plugin.registerHotKey(hotKey,
                                      [self = QPointer(this), onPress = shortcut.onPress](const auto &) {
                                          if (self)
                                              onPress(*self);
                                      });
            } catch (const std::exception &) {
                free = false;
            }
        }
        // Failures follow the table's order after any capture entry, for example "Ctrl+1
        // (screenshot)", "Ctrl+2 (pause)". The warning dialog lists them in that order.
        if (!free)
            unavailable << shortcut.binding->label() + QString::fromLatin1(shortcut.suffix);
    }
}

// Copies the desktop's answer for the capture shortcut into the fields. Without an answer
// everything stays as it is and the screen is not rebuilt.
void FramewellHomeState::onDesktopTrigger()
{
    const std::optional<plugins::DesktopTrigger> trigger =
        m_deps.platform.hotKey->desktopTrigger(kCaptureShortcutId);
    if (!trigger)
        return;
    m_fields.desktopTrigger = trigger->refused ? QString() : trigger->description;
    if (trigger->refused && m_fields.hotKeyActive) {
        // Turned down in the desktop's own dialog: the shortcut is as good as taken.
        m_fields.hotKeyActive = false;
        m_deps.trayService->setShortcutHint(std::nullopt);
    }
    rebuild();
}

// Two labels give "Ctrl+1 (screenshot), Ctrl+2 (record) are already used by another program, so
// Pictarra can't respond to them", and a single one gives "is" and "it". Callers should pass at
// least one label, since an empty list takes the plural and leaves the sentence without a subject.
QString FramewellHomeState::unavailableText(const QStringList &labels)
{
    const bool one = labels.size() == 1;
    return labels.join(QStringLiteral(", ")) + QStringLiteral(" ") +
        (one ? QStringLiteral("is") : QStringLiteral("are")) +
        QStringLiteral(" already used by another program, so Pictarra can't respond to ") +
        (one ? QStringLiteral("it") : QStringLiteral("them")) +
        QStringLiteral(". Pick a different shortcut — the tray icon still works meanwhile.");
}

QCoro::Task<> FramewellHomeState::warnHotKeyUnavailable()
{
    QPointer self(this);
    // The dialog belongs to this window, so a hidden window is opened first.
    if (!m_fields.windowShown)
        openWindow(View::home);
    const ModalDialog::Content content { QStringLiteral("Shortcut unavailable"),
                                         unavailableText(m_fields.unavailableHotKeys),
                                         QStringLiteral("Later"),
                                         QStringLiteral("Change shortcut") };
    // Named, not a temporary inside co_await: g++ 12 destroys such temporaries twice.
    auto dialog = showModalDialog(this, content);
    const std::optional<bool> answer = co_await dialog;
    // The controller may be destroyed while the dialog is open; no member may be touched after the
    // wait until this check has passed.
    if (!self)
        co_return;
    // Only an explicit yes leads to the settings; "Later" and a dialog closed without an answer
    // both leave things as they are.
    if (answer == true)
        openWindow(View::settings);
}

QString FramewellHomeState::captureCommand()
{
    // The command beside the program that runs now, so that the shortcut works from a build
    // folder as well; GNOME splits the command as a shell would.
    const QFileInfo running(QCoreApplication::applicationFilePath());
    QString program = running.dir().filePath(QStringLiteral("pictarra"));
    // Falls back to the bare name, which the shell looks up on its search path, when the running
    // program's path is unknown or no executable of that name lies beside it.
    if (running.fileName().isEmpty() || !QFileInfo(program).isExecutable())
        program = QStringLiteral("pictarra");
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    // A path of plain characters is left bare; any other is put in single quotes, and a quote
    // inside it is closed, escaped and reopened. "/opt/it's/pictarra" becomes
    // '/opt/it'\''s/pictarra' before the option is added.
    if (!plain.match(program).hasMatch())
        program = QLatin1Char('\'') + program.replace(QLatin1String("'"), QLatin1String("'\\''")) +
            QLatin1Char('\'');
    return program + QStringLiteral(" --capture");
}

QCoro::Task<> FramewellHomeState::explainShortcutBinding()
{
    QPointer self(this);
    const std::optional<plugins::HotKey> hotKey = resolveHotKey(m_fields.settings);
    if (m_deps.platform.hotKey->isAvailable() || !hotKey)
        co_return;
    // Asked only after the check above, so a session with working shortcuts, or with none chosen,
    // never reaches the notice memory.
    if (m_deps.notices && !m_deps.notices->firstTime(QStringLiteral("shortcut-binding")))
        co_return;
    if (!m_fields.windowShown)
        openWindow(View::home);
    plugins::DesktopShortcutSettings *desktop = m_deps.platform.desktopShortcuts;
    // Decides both the buttons offered and whether anything may be written afterwards; false as
    // well where the platform has no such settings object.
    const bool canAdd = desktop && desktop->canAddCustomShortcut();
    const QString label = resolveHotKeyLabel(m_fields.settings);
    const ModalDialog::Content content {
        QStringLiteral("Shortcut unavailable"),
        QStringLiteral("This desktop doesn't let programs set their own shortcuts, so to take a "
                       "screenshot with ") +
            label +
            QStringLiteral(", add a custom shortcut that runs \"pictarra --capture\" in your "
                           "desktop's keyboard settings."),
        canAdd ? QStringLiteral("Later") : QString(),
        canAdd ? QStringLiteral("Add shortcut") : QStringLiteral("OK")
    };
    auto dialog = showModalDialog(this, content);
    const std::optional<bool> answer = co_await dialog;
    // `canAdd` is tested again because the lone "OK" button of the other variant must not lead to
    // a write.
    if (!self || !canAdd || answer != true)
        co_return;
    // Written only now, on the user's word.
    const QString failure = desktop->addCustomShortcut(
        QStringLiteral("Pictarra: take a screenshot"), captureCommand(), *hotKey);
    // An empty string means success; otherwise it is the reason, shown as a sentence with the full
    // stop added here.
    const ModalDialog::Content result = failure.isEmpty()
        ? ModalDialog::Content { QStringLiteral("Shortcut added"),
                                 label +
                                     QStringLiteral(" now takes a screenshot. You can change "
                                                    "it in your desktop's keyboard settings."),
                                 QString(), QStringLiteral("OK") }
        : ModalDialog::Content { QStringLiteral("Couldn't add the shortcut"),
                                 failure + QStringLiteral("."), QString(), QStringLiteral("OK") };
    auto confirmation = showModalDialog(this, result);
    // Nothing of the controller is used after this wait, so no further check of `self` is needed.
    co_await confirmation;
}

} // namespace pictarra::app
