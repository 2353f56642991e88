#pragma once

#include "plugins/tray/tray.h"

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

class QMenu;

namespace pictarra::plugins {

class X11TrayWatch;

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

    // Whether the tray is looked for every few seconds: only while there is none.
    bool isWatchingForTray() const { return m_availabilityPoll.isActive(); }

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void pollAvailability();
    bool trayPresent() const;
    template<typename Event> void notify(Event event);

    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
    std::vector<TrayListener *> m_listeners;
    // Looks for a tray while there is none; its going away is announced (X11TrayWatch, the
    // StatusNotifierWatcher leaving the session bus), so nothing looks while there is one.
    QTimer m_availabilityPoll;
    std::unique_ptr<X11TrayWatch> m_trayWatch;
    bool m_available = false;
    bool m_iconSet = false;
};

} // namespace pictarra::plugins
