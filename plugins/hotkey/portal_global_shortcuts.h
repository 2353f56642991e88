#pragma once

#include "plugins/hotkey/hotkey.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include <chrono>
#include <map>
#include <memory>

namespace pictarra::plugins {

// Global shortcuts through the desktop's GlobalShortcuts portal (Wayland desktops, where no
// program may grab keys). The desktop owns the key: we ask for a trigger, the desktop may show the
// user a dialog, keeps what the user picks, and tells us each time it fires.
//
// The portal has no way to drop one shortcut, so unregisterAll closes the session and the next
// registration opens a new one.
class PortalGlobalShortcuts final : public QObject, public GlobalHotKey
{
    Q_OBJECT
public:
    // The portal's answer to each request may wait for a dialog the user has not answered yet.
    static constexpr std::chrono::seconds kResponseTimeout { 120 };

    explicit PortalGlobalShortcuts(QDBusConnection bus);
    ~PortalGlobalShortcuts() override;

    // Whether the desktop's portal offers GlobalShortcuts on this bus at all.
    static bool isOffered(const QDBusConnection &bus);

    bool isAvailable() override { return true; }
    void unregisterAll() override;
    void registerHotKey(const HotKey &hotKey,
                        std::function<void(const HotKey &)> keyDownHandler) override;
    std::optional<DesktopTrigger> desktopTrigger(const QString &identifier) override;
    void setDesktopTriggerHandler(std::function<void()> handler) override;

    // The trigger in the portal's notation ("CTRL+SHIFT+s"); empty for a key it cannot name.
    static QString preferredTrigger(const HotKey &hotKey);

Q_SIGNALS:
    // A request's Response, with the request's object path.
    void responded(const QString &requestPath, uint response, const QVariantMap &results);

private Q_SLOTS:
    void onResponse(const QDBusMessage &message);
    void onActivated(const QDBusMessage &message);
    void onShortcutsChanged(const QDBusMessage &message);

private:
    struct Registration
    {
        HotKey hotKey;
        std::function<void(const HotKey &)> handler;
        std::optional<DesktopTrigger> trigger;
    };

    // Opens the session when there is none, then binds every registration at once.
    QCoro::Task<> bindAll(quint64 generation);
    // Calls a portal method that answers through a Request object; none on failure or timeout.
    QCoro::Task<std::optional<QVariantMap>> request(QString method, QVariantList arguments,
                                                    QString token);
    QString nextToken();
    void closeSession(const QString &session);
    void settle(std::optional<QVariantMap> results);
    // The desktop's word on which shortcuts it holds for our session, and their triggers: the
    // registrations it does not name are refused.
    void applyReported(const QVariant &shortcuts);
    void notify();

    QDBusConnection m_bus;
    QString m_session;
    // Bumped by unregisterAll: a bind still under way for older registrations gives up.
    quint64 m_generation = 0;
    bool m_binding = false;
    bool m_rebind = false;
    quint64 m_tokens = 0;
    std::map<QString, Registration> m_registrations;
    std::function<void()> m_triggerHandler;
};

// The portal back end when this session's desktop offers it, otherwise none.
std::unique_ptr<GlobalHotKey> createPortalGlobalShortcuts(QDBusConnection bus);

// Probing means nothing where the desktop decides: it settles clashes in its own dialog.
class PortalHotKeyProbe final : public HotKeyProbe
{
public:
    bool isFree(const HotKey &) override { return true; }
};

} // namespace pictarra::plugins
