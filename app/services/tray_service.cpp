/*
 * Drives the tray icon, its tooltip and its context menu, and routes menu clicks to the
 * application's callbacks. The optional paused flag selects between the normal menu and the one
 * with recording entries on top, and a change to it rebuilds the menu. Items carry text keys that
 * link them to the actions stored by init, which should run before clicks are handled.
 */
#include "app/services/tray_service.h"

namespace pictarra::app {

TrayService::TrayService(plugins::Tray &tray, QString iconPath)
    : m_tray(tray)
    , m_iconPath(std::move(iconPath))
{ }

// The keys must match those in init's action map. The id of -1 is the same for all items, so
// clicks are matched against the menu that setContextMenu returns, not this list.
std::vector<plugins::TrayMenuItem> TrayService::menuLayout()
{
    auto item = [](const char *key, const QString &label) {
        return plugins::TrayMenuItem { -1, QString::fromLatin1(key), label, false };
    };
    return {
        item("sign_in", QStringLiteral("Sign In…")),
        plugins::TrayMenuItem { -1, {}, {}, true },
        item("capture", QStringLiteral("Take a screenshot")),
        item("options", QStringLiteral("Options…")),
        item("about", QStringLiteral("About…")),
        item("help", QStringLiteral("Help")),
        item("exit", QStringLiteral("Exit")),
    };
}

std::vector<plugins::TrayMenuItem> TrayService::recordingMenuLayout(bool paused)
{
    std::vector<plugins::TrayMenuItem> menu {
        { -1, QStringLiteral("pause_recording"),
          paused ? QStringLiteral("Resume recording") : QStringLiteral("Pause recording"), false },
        { -1, QStringLiteral("stop_recording"), QStringLiteral("Stop recording"), false },
        { -1, {}, {}, true },
    };
    const std::vector<plugins::TrayMenuItem> normal = menuLayout();
    menu.insert(menu.end(), normal.begin(), normal.end());
    return menu;
}

void TrayService::init(Actions actions)
{
    setNormalIcon();
    setTooltip(QStringLiteral("Pictarra"));
    // Filled before the menu is applied, so its entries have their callbacks by the time they can
    // be clicked.
    m_actions = {
        { QStringLiteral("about"), std::move(actions.about) },
        { QStringLiteral("capture"), std::move(actions.capture) },
        { QStringLiteral("exit"), std::move(actions.exit) },
        { QStringLiteral("help"), std::move(actions.help) },
        { QStringLiteral("options"), std::move(actions.options) },
        { QStringLiteral("sign_in"), std::move(actions.signIn) },
        { QStringLiteral("pause_recording"), std::move(actions.pauseRecording) },
        { QStringLiteral("stop_recording"), std::move(actions.stopRecording) },
    };
    applyMenu();
}

void TrayService::setNormalIcon()
{
    m_tray.setIcon(m_iconPath);
}

// During a recording the text is only stored; setRecording shows it once the recording ends.
void TrayService::setTooltip(const QString &text)
{
    m_tooltip = text;
    if (!m_recordingPaused)
        m_tray.setToolTip(text);
}

// No value means not recording, false means recording and true means paused. Going from false to
// true keeps the recording tooltip but changes the menu entry from pause to resume.
void TrayService::setRecording(std::optional<bool> paused)
{
    if (paused == m_recordingPaused)
        return;
    m_recordingPaused = paused;
    m_tray.setToolTip(paused ? QStringLiteral("Pictarra — recording") : m_tooltip);
    applyMenu();
}

void TrayService::applyMenu()
{
    // The returned items are kept because handleMenuClick looks up ids in them.
    m_menu = m_tray.setContextMenu(m_recordingPaused ? recordingMenuLayout(*m_recordingPaused)
                                                     : menuLayout());
}

void TrayService::showMenu()
{
    m_tray.popUpContextMenu();
}

void TrayService::handleMenuClick(const plugins::TrayMenuItem &item)
{
    QString key = item.key;
    // A click may arrive with only an id, in which case the key comes from the menu last applied.
    if (key.isEmpty()) {
        for (const auto &built : m_menu) {
            if (built.id == item.id)
                key = built.key;
        }
    }
    auto it = m_actions.find(key);
    // A key without an entry, or an action left empty, makes the click do nothing; calling an
    // empty std::function would throw.
    if (it != m_actions.end() && it->second)
        it->second();
}

void TrayService::setShortcutHint(const std::optional<plugins::HotKey> &) { }

} // namespace pictarra::app
