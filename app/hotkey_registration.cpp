// The global capture shortcut of the home controller: registration and the warning dialog.
#include "app/home_state.h"

#include "app/controls/modal_dialog.h"
#include "app/models/hotkey_preset.h"
#include "app/services/hotkey_availability.h"
#include "app/services/tray_service.h"

namespace pictarra::app {

bool FramewellHomeState::isHotKeyFree(const plugins::HotKey &hotKey)
{
    return app::isHotKeyFree(*m_deps.platform.hotKeyProbe, hotKey);
}

bool FramewellHomeState::registerHotKey()
{
    m_deps.platform.hotKey->unregisterAll();
    QStringList unavailable;
    const std::optional<plugins::HotKey> hotKey = resolveHotKey(m_fields.settings);
    const bool free = !hotKey || isHotKeyFree(*hotKey);
    if (hotKey && free) {
        m_deps.platform.hotKey->registerHotKey(*hotKey, [self = QPointer(this)](const auto &) {
            if (self)
                self->captureRegion();
        });
    }
    if (!free)
        unavailable << resolveHotKeyLabel(m_fields.settings) + QStringLiteral(" (screenshot)");
    m_deps.trayService->setShortcutHint(free ? hotKey : std::nullopt);
    // Recording shortcuts are registered only in builds that offer recording.
    m_fields.unavailableHotKeys = unavailable;
    m_fields.hotKeyActive = free;
    rebuild();
    return unavailable.isEmpty();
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

} // namespace pictarra::app
