// The global capture shortcut of the home controller: registration and the warning dialog.
#include "app/home_state.h"

#include "app/controls/chrome/modal_dialog.h"
#include "app/models/hotkey_preset.h"
#include "app/recording_available.h"
#include "app/services/hotkey_availability.h"
#include "app/services/notice_memory.h"
#include "app/services/tray_service.h"

namespace pictarra::app {

bool FramewellHomeState::isHotKeyFree(const plugins::HotKey &hotKey)
{
    return app::isHotKeyFree(*m_deps.platform.hotKeyProbe, hotKey);
}

bool FramewellHomeState::registerHotKey()
{
    plugins::GlobalHotKey &plugin = *m_deps.platform.hotKey;
    plugin.unregisterAll();
    QStringList unavailable;
    const std::optional<plugins::HotKey> hotKey = resolveHotKey(m_fields.settings);
    bool active = true;
    if (hotKey && !plugin.isAvailable()) {
        // Nothing can be registered in this session, and a probe would only report the
        // combination as taken: nobody holds it. explainShortcutNeedsX11 tells the user.
        active = false;
    } else if (hotKey) {
        active = isHotKeyFree(*hotKey);
        if (active) {
            try {
                plugin.registerHotKey(*hotKey, [self = QPointer(this)](const auto &) {
                    if (self)
                        runDetached(self->captureRegion(), stepFailed("capture"));
                });
            } catch (const std::exception &) {
                // Free a moment ago, refused now: to the user it is taken all the same.
                active = false;
            }
        }
        if (!active)
            unavailable << resolveHotKeyLabel(m_fields.settings) + QStringLiteral(" (screenshot)");
    }
    m_deps.trayService->setShortcutHint(active ? hotKey : std::nullopt);
    // Recording shortcuts are registered only in builds that offer recording.
    if (recordingAvailable && plugin.isAvailable())
        registerRecordingHotKeys(unavailable);
    m_fields.unavailableHotKeys = unavailable;
    m_fields.hotKeyActive = active;
    rebuild();
    return unavailable.isEmpty();
}

void FramewellHomeState::registerRecordingHotKeys(QStringList &unavailable)
{
    using Handler = void (*)(FramewellHomeState &);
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
              const RecordingSettings &settings = s.m_fields.settings.recording();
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
        if (!free)
            unavailable << shortcut.binding->label() + QString::fromLatin1(shortcut.suffix);
    }
}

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
    if (!m_fields.windowShown)
        openWindow(View::home);
    const ModalDialog::Content content { QStringLiteral("Shortcut unavailable"),
                                         unavailableText(m_fields.unavailableHotKeys),
                                         QStringLiteral("Later"),
                                         QStringLiteral("Change shortcut") };
    // Named, not a temporary inside co_await: g++ 12 destroys such temporaries twice.
    auto dialog = showModalDialog(this, content);
    const std::optional<bool> answer = co_await dialog;
    if (!self)
        co_return;
    if (answer == true)
        openWindow(View::settings);
}

QCoro::Task<> FramewellHomeState::explainShortcutNeedsX11()
{
    if (m_deps.platform.hotKey->isAvailable() || !resolveHotKey(m_fields.settings))
        co_return;
    if (m_deps.notices && !m_deps.notices->firstTime(QStringLiteral("shortcut-needs-x11")))
        co_return;
    if (!m_fields.windowShown)
        openWindow(View::home);
    const ModalDialog::Content content {
        QStringLiteral("Shortcut turned off"),
        QStringLiteral("Pictarra's global shortcut needs an X11 session, and this session has no "
                       "X11 display that Pictarra can use, so the shortcut is turned off."),
        QString(), QStringLiteral("OK")
    };
    auto dialog = showModalDialog(this, content);
    co_await dialog;
}

} // namespace pictarra::app
