#pragma once

#include "plugins/tray/tray.h"

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

class QMenu;

namespace pictarra::plugins {

// QSystemTrayIcon with a menu that opens only when the application asks for it: the icon's own
// context-menu handling is not used, so a right click is reported like a left one.
class QtTray final : public QObject, public Tray
{
public:
    QtTray();
    ~QtTray() override;

    void addListener(TrayListener *listener) override;
    void removeListener(TrayListener *listener) override;
    bool isAvailable() override;
    void setIcon(const QString &path) override;
    void setToolTip(const QString &toolTip) override;
    std::vector<TrayMenuItem> setContextMenu(const std::vector<TrayMenuItem> &items) override;
    void popUpContextMenu() override;
    void destroy() override;

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void pollAvailability();
    template<typename Event> void notify(Event event);

    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
    std::vector<TrayListener *> m_listeners;
    QTimer m_availabilityPoll;
    bool m_available = false;
    bool m_iconSet = false;
};

} // namespace pictarra::plugins
