#include "plugins/tray/qt_tray.h"

#include "plugins/tray/x11_tray_watch.h"
#include "plugins/wayland_platform.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>

#include <algorithm>

namespace pictarra::plugins {

namespace {

// A desktop's tray may start after the program (session start-up order); look again now and then.
constexpr int kAvailabilityPollMs = 2000;

const QString kStatusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// Rendered sizes that live next to the given file as <name>_<size>.png; a tray picks the best.
QIcon loadIcon(const QString &path)
{
    const QFileInfo file(path);
    const QString base = file.path() + QLatin1Char('/') + file.completeBaseName();
    QIcon icon;
    for (int size : { 16, 22, 24, 32, 48, 64 }) {
        const QString sized = base + QStringLiteral("_%1.png").arg(size);
        if (QFileInfo::exists(sized))
            icon.addFile(sized, QSize(size, size));
    }
    if (icon.isNull() && file.exists())
        icon.addFile(path);
    return icon;
}

} // namespace

QtTray::QtTray()
    : m_icon(std::make_unique<QSystemTrayIcon>(this))
    , m_menu(std::make_unique<QMenu>())
{
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &QtTray::onActivated);
    m_availabilityPoll.setInterval(kAvailabilityPollMs);
    connect(&m_availabilityPoll, &QTimer::timeout, this, &QtTray::pollAvailability);
    // The tray changed hands: look again until one is there. Not at once: Qt hears of the old
    // tray's end through events of its own that may still be on their way.
    m_trayWatch = std::make_unique<X11TrayWatch>([this] {
        if (m_icon)
            m_availabilityPoll.start();
    });
    auto *watcher = new QDBusServiceWatcher(kStatusNotifierWatcher, QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForRegistration |
                                                QDBusServiceWatcher::WatchForUnregistration,
                                            this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (m_icon)
            m_availabilityPoll.start();
    });
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        if (m_icon)
            m_availabilityPoll.start();
    });
    m_available = trayPresent();
    if (!m_available)
        m_availabilityPoll.start();
}

QtTray::~QtTray()
{
    destroy();
}

void QtTray::addListener(TrayListener *listener)
{
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void QtTray::removeListener(TrayListener *listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                      m_listeners.end());
}

template<typename Event> void QtTray::notify(Event event)
{
    // A listener may remove itself while being told.
    const auto listeners = m_listeners;
    for (TrayListener *listener : listeners)
        event(*listener);
}

bool QtTray::isAvailable()
{
    return trayPresent();
}

bool QtTray::trayPresent() const
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    // Qt remembers an XEmbed tray until it has handled the end of the tray's window, which may be
    // a while; the X server knows at once. A StatusNotifierItem host needs no X tray.
    if (m_trayWatch && m_trayWatch->isActive() && !m_trayWatch->hasOwner()) {
        const QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        return bus && bus->isServiceRegistered(kStatusNotifierWatcher);
    }
    return true;
}

void QtTray::pollAvailability()
{
    const bool available = trayPresent();
    if (available)
        m_availabilityPoll.stop();
    if (available == m_available)
        return;
    m_available = available;
    if (available && m_icon && m_iconSet) {
        // Embed the icon into the tray that has just appeared.
        m_icon->hide();
        m_icon->show();
    }
    notify([available](TrayListener &l) { l.onTrayAvailabilityChanged(available); });
}

void QtTray::setIcon(const QString &path)
{
    if (!m_icon)
        return;
    m_icon->setIcon(loadIcon(path));
    m_iconSet = true;
    // Without a tray host Qt falls back to an X11 tray icon, which a Wayland client cannot have
    // (Qt complains on stderr); the icon is shown once a host appears.
    if (runsOnWayland() && !trayPresent())
        return;
    m_icon->show();
}

void QtTray::setToolTip(const QString &toolTip)
{
    if (m_icon)
        m_icon->setToolTip(toolTip);
}

std::vector<TrayMenuItem> QtTray::setContextMenu(const std::vector<TrayMenuItem> &items)
{
    std::vector<TrayMenuItem> built;
    if (!m_menu)
        return built;
    m_menu->clear();
    int nextId = 1;
    for (TrayMenuItem item : items) {
        item.id = nextId++;
        if (item.separator) {
            m_menu->addSeparator();
        } else {
            QAction *action = m_menu->addAction(item.label);
            connect(action, &QAction::triggered, this, [this, item] {
                notify([&item](TrayListener &l) { l.onTrayMenuItemClick(item); });
            });
        }
        built.push_back(item);
    }
    return built;
}

void QtTray::popUpContextMenu()
{
    if (!m_menu || m_menu->isEmpty())
        return;
    const QRect icon = m_icon ? m_icon->geometry() : QRect();
    const QPoint cursor = QCursor::pos();
    // Open where the user clicked; from a keyboard or a delayed request, at the icon.
    const QPoint at = icon.isValid() && !icon.contains(cursor) ? icon.bottomLeft() : cursor;
    m_menu->popup(at);
    m_menu->activateWindow();
}

void QtTray::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        notify([](TrayListener &l) { l.onTrayIconMouseDown(); });
        break;
    case QSystemTrayIcon::Context:
        notify([](TrayListener &l) { l.onTrayIconRightMouseDown(); });
        break;
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}

void QtTray::destroy()
{
    m_availabilityPoll.stop();
    m_trayWatch.reset();
    if (m_icon)
        m_icon->hide();
    m_icon.reset();
    m_menu.reset();
}

} // namespace pictarra::plugins
