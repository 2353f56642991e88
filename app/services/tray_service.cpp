#include "app/services/tray_service.h"

namespace pictarra::app {

TrayService::TrayService(plugins::Tray &tray, QString iconPath)
    : m_tray(tray)
    , m_iconPath(std::move(iconPath))
{ }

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

void TrayService::init(Actions actions)
{
    setNormalIcon();
    setTooltip(QStringLiteral("Pictarra"));
    m_actions = {
        { QStringLiteral("about"), std::move(actions.about) },
        { QStringLiteral("capture"), std::move(actions.capture) },
        { QStringLiteral("exit"), std::move(actions.exit) },
        { QStringLiteral("help"), std::move(actions.help) },
        { QStringLiteral("options"), std::move(actions.options) },
        { QStringLiteral("sign_in"), std::move(actions.signIn) },
    };
    applyMenu();
}

void TrayService::setNormalIcon()
{
    m_tray.setIcon(m_iconPath);
}

void TrayService::setTooltip(const QString &text)
{
    m_tray.setToolTip(text);
}

void TrayService::applyMenu()
{
    m_menu = m_tray.setContextMenu(menuLayout());
}

void TrayService::showMenu()
{
    m_tray.popUpContextMenu();
}

void TrayService::handleMenuClick(const plugins::TrayMenuItem &item)
{
    QString key = item.key;
    if (key.isEmpty()) {
        for (const auto &built : m_menu) {
            if (built.id == item.id)
                key = built.key;
        }
    }
    auto it = m_actions.find(key);
    if (it != m_actions.end() && it->second)
        it->second();
}

void TrayService::setShortcutHint(const std::optional<plugins::HotKey> &) { }

} // namespace pictarra::app
