/*
 * Hands shortcuts to the desktop over D-Bus and learns which triggers it granted. registerHotKey
 * stores a registration and starts bindAll, a coroutine that opens a session if needed, binds the
 * whole set through request and passes the answer to applyReported, which marks each registration
 * granted or refused. Activated signals then find a registration by its id and run its handler.
 * The coroutine and the public calls share m_session, m_generation, m_binding and m_rebind: one
 * bind runs at a time, and a changed generation makes it drop its result.
 */
#include "plugins/hotkey/portal_global_shortcuts.h"

#include "plugins/hotkey/keysym_name.h"

#include <QCoroDBusPendingReply>
#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QPointer>

namespace {

// One entry of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};

// Fields go out in the order of the (sa{sv}) signature; the structure calls around them make one
// struct rather than two loose values.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace pictarra::plugins {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
// What the desktop's dialog and settings call our shortcut.
const QString kDescription = QStringLiteral("Take a screenshot");

// Teaches Qt D-Bus to marshal the entry and the list of entries, which count as separate types.
// The static initialiser runs the lambda once per process, however many objects are built.
void registerTypes()
{
    static const bool done = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    registerTypes();
    // The portal sends Activated to the session's owner only, so one subscription serves every
    // session this object opens.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusMessage)));
    // The user may give our shortcut another trigger in the desktop's settings at any time.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                  SLOT(onShortcutsChanged(QDBusMessage)));
}

PortalGlobalShortcuts::~PortalGlobalShortcuts()
{
    unregisterAll();
    m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                     SLOT(onActivated(QDBusMessage)));
    m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                     SLOT(onShortcutsChanged(QDBusMessage)));
}

bool PortalGlobalShortcuts::isOffered(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return false;
    // Reading the interface's version property is the test: an error reply, which is also what a
    // timeout yields, means not offered. The value itself is not looked at.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    // Asked once at start; a portal that does not answer in time counts as absent.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void PortalGlobalShortcuts::unregisterAll()
{
    // A coroutine suspended in bindAll holds the old number and sees the mismatch when it resumes,
    // so it neither settles its result nor keeps its session.
    ++m_generation;
    m_registrations.clear();
    m_rebind = false;
    closeSession(m_session);
    m_session.clear();
}

void PortalGlobalShortcuts::closeSession(const QString &session)
{
    if (session.isEmpty())
        return;
    const QDBusMessage close = QDBusMessage::createMethodCall(kService, session, kSessionInterface,
                                                              QStringLiteral("Close"));
    m_bus.send(close);
}

void PortalGlobalShortcuts::registerHotKey(const HotKey &hotKey,
                                           std::function<void(const HotKey &)> keyDownHandler)
{
    // A second registration under the same identifier replaces the first, and the trigger starts
    // unset until the portal answers.
    m_registrations[hotKey.identifier] = Registration { hotKey, std::move(keyDownHandler), {} };
    // bindAll is suspended somewhere in its loop; the flag makes it send the new set in another
    // pass rather than start a second bind beside it.
    if (m_binding) {
        m_rebind = true;
        return;
    }
    // Runs on by itself: every failure ends in a refused trigger, never in an exception.
    bindAll(m_generation);
}

std::optional<DesktopTrigger> PortalGlobalShortcuts::desktopTrigger(const QString &identifier)
{
    // Three outcomes: none when the identifier is unknown or not answered yet, refused, or granted
    // with the desktop's description.
    const auto it = m_registrations.find(identifier);
    return it == m_registrations.end() ? std::nullopt : it->second.trigger;
}

void PortalGlobalShortcuts::setDesktopTriggerHandler(std::function<void()> handler)
{
    m_triggerHandler = std::move(handler);
}

QString PortalGlobalShortcuts::preferredTrigger(const HotKey &hotKey)
{
    const QString key = keysymName(hotKey.key);
    if (key.isEmpty())
        return {};
    // The portal's order and names for the modifiers; Caps Lock and Fn cannot be part of one.
    QStringList parts;
    // The order of these tests fixes the order in the text, whatever the order in
    // hotKey.modifiers: Meta and Alt with Print give ALT+LOGO+Print.
    if (hasModifier(hotKey, HotKeyModifier::control))
        parts << QStringLiteral("CTRL");
    if (hasModifier(hotKey, HotKeyModifier::alt))
        parts << QStringLiteral("ALT");
    if (hasModifier(hotKey, HotKeyModifier::shift))
        parts << QStringLiteral("SHIFT");
    if (hasModifier(hotKey, HotKeyModifier::meta))
        parts << QStringLiteral("LOGO");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

QString PortalGlobalShortcuts::nextToken()
{
    // Incremented before use, so the tokens run pictarra1, pictarra2 and so on; no two requests
    // share a path, which keeps a late Response from passing for a newer one.
    return QStringLiteral("pictarra%1").arg(++m_tokens);
}

QCoro::Task<> PortalGlobalShortcuts::bindAll(quint64 generation)
{
    // The object may be destroyed while the coroutine is suspended; self turns null then, so it
    // has to be checked after each await before a member is touched.
    QPointer self(this);
    m_binding = true;
    std::optional<QVariantMap> results;
    do {
        // Cleared at the start of each pass, so a registration that arrives during an await calls
        // for one more.
        m_rebind = false;
        if (m_session.isEmpty()) {
            const QString token = nextToken();
            const QVariantMap options { { QStringLiteral("handle_token"), token },
                                        { QStringLiteral("session_handle_token"), nextToken() } };
            auto created = request(QStringLiteral("CreateSession"), { options }, token);
            const std::optional<QVariantMap> answer = co_await created;
            if (!self)
                co_return;
            const QString session =
                answer ? answer->value(QStringLiteral("session_handle")).toString() : QString();
            if (generation != m_generation) {
                // Unregistered while the session was being opened: it is nobody's now.
                closeSession(session);
                break;
            }
            // Empty when the request failed, timed out or carried no handle; the empty results
            // then make settle refuse each registration.
            if (session.isEmpty()) {
                results.reset();
                break;
            }
            m_session = session;
        }
        QList<PortalShortcut> shortcuts;
        for (const auto &[id, registration] : m_registrations) {
            QVariantMap properties { { QStringLiteral("description"), kDescription } };
            const QString trigger = preferredTrigger(registration.hotKey);
            if (!trigger.isEmpty())
                properties[QStringLiteral("preferred_trigger")] = trigger;
            shortcuts << PortalShortcut { id, properties };
        }
        const QString token = nextToken();
        const QVariantMap options { { QStringLiteral("handle_token"), token } };
        auto bound = request(QStringLiteral("BindShortcuts"),
                             { QVariant::fromValue(QDBusObjectPath(m_session)),
                               QVariant::fromValue(shortcuts), QString(), options },
                             token);
        results = co_await bound;
        if (!self)
            co_return;
        // unregisterAll has closed this session already, so there is nothing left to close here.
        if (generation != m_generation)
            break;
    } while (m_rebind);
    // Cleared before settle, whose handler may register shortcuts: that has to start a new bind,
    // since no loop is left to see m_rebind.
    m_binding = false;
    if (generation == m_generation) {
        settle(std::move(results));
    } else if (!m_registrations.empty()) {
        // Registered anew while the old bind was still under way.
        bindAll(m_generation);
    }
}

QCoro::Task<std::optional<QVariantMap>>
PortalGlobalShortcuts::request(QString method, QVariantList arguments, QString token)
{
    QPointer self(this);
    // Subscribed before the call, at the path the portal will use, so that an answer that comes
    // at once is not missed.
    QString sender = m_bus.baseService().mid(1);
    // The portal builds request paths from the caller's unique name, without its colon and with
    // dots as underscores: for :1.42 and token pictarra3 the path ends in /request/1_42/pictarra3.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    m_bus.connect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(QDBusMessage)));
    auto listener = qCoroSignalListener(this, &PortalGlobalShortcuts::responded, kResponseTimeout);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    QDBusPendingReply<QDBusObjectPath> reply = m_bus.asyncCall(call);
    // This reply carries only the request's handle, or an error; the outcome follows as a Response
    // signal.
    co_await reply;
    if (!self)
        co_return std::nullopt;
    std::optional<QVariantMap> outcome;
    if (!reply.isError()) {
        const QString handle = reply.value().path();
        if (handle != path) {
            // An older portal that picks its own path.
            m_bus.connect(kService, handle, kRequestInterface, QStringLiteral("Response"), this,
                          SLOT(onResponse(QDBusMessage)));
        }
        // Named locals, not temporaries inside co_await: g++ 12 destroys those twice.
        auto first = listener.begin();
        auto it = co_await first;
        // The responded signal is shared by this object's requests, so answers for other paths are
        // skipped. On timeout the listener ends and outcome stays empty.
        while (self && it != listener.end()) {
            const auto &[answeredPath, response, results] = *it;
            if (answeredPath == path || answeredPath == handle) {
                // 0 is the portal's code for success; a cancelled dialog gives another code and
                // leaves outcome empty.
                if (response == 0)
                    outcome = results;
                break;
            }
            auto next = ++it;
            co_await next;
        }
        if (!self)
            co_return std::nullopt;
        if (handle != path)
            m_bus.disconnect(kService, handle, kRequestInterface, QStringLiteral("Response"), this,
                             SLOT(onResponse(QDBusMessage)));
    }
    // Reached after an error reply as well, so the subscription does not outlive the request.
    m_bus.disconnect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(QDBusMessage)));
    co_return outcome;
}

void PortalGlobalShortcuts::settle(std::optional<QVariantMap> results)
{
    applyReported(results ? results->value(QStringLiteral("shortcuts")) : QVariant());
}

void PortalGlobalShortcuts::applyReported(const QVariant &shortcuts)
{
    std::map<QString, QString> reported;
    // The a(sa{sv}) value arrives still marshalled inside the variant, hence the cast; anything
    // else, such as the invalid variant of a failed bind, leaves the map empty.
    if (shortcuts.canConvert<QDBusArgument>()) {
        const auto list = qdbus_cast<QList<PortalShortcut>>(shortcuts.value<QDBusArgument>());
        for (const PortalShortcut &shortcut : list) {
            reported[shortcut.id] =
                shortcut.properties.value(QStringLiteral("trigger_description")).toString();
        }
    }
    for (auto &[id, registration] : m_registrations) {
        const auto it = reported.find(id);
        // A shortcut counts as granted by being listed at all, even if trigger_description is
        // missing and the text comes out empty.
        registration.trigger = it == reported.end()
            ? DesktopTrigger { .refused = true, .description = {} }
            : DesktopTrigger { .refused = false, .description = it->second };
    }
    notify();
}

void PortalGlobalShortcuts::notify()
{
    if (m_triggerHandler)
        m_triggerHandler();
}

void PortalGlobalShortcuts::onResponse(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2)
        return;
    const QVariantMap results = qdbus_cast<QVariantMap>(arguments.at(1));
    Q_EMIT responded(message.path(), arguments.at(0).toUInt(), results);
}

void PortalGlobalShortcuts::onActivated(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || m_session.isEmpty())
        return;
    // Drops activations of a session that has been closed or replaced since the signal was sent.
    if (arguments.at(0).value<QDBusObjectPath>().path() != m_session)
        return;
    const auto it = m_registrations.find(arguments.at(1).toString());
    // A trigger not yet reported counts like a refused one: the handler stays quiet until the bind
    // is settled.
    if (it == m_registrations.end() || !it->second.trigger || it->second.trigger->refused)
        return;
    // A copy: the handler may well register the shortcuts anew.
    const Registration registration = it->second;
    registration.handler(registration.hotKey);
}

void PortalGlobalShortcuts::onShortcutsChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // A bind under way will report the outcome itself.
    if (arguments.size() < 2 || m_session.isEmpty() || m_binding)
        return;
    if (arguments.at(0).value<QDBusObjectPath>().path() != m_session)
        return;
    // The signal brings the session's full list, so a registration missing from it turns refused.
    applyReported(arguments.at(1));
}

std::unique_ptr<GlobalHotKey> createPortalGlobalShortcuts(QDBusConnection bus)
{
    if (!PortalGlobalShortcuts::isOffered(bus))
        return nullptr;
    return std::make_unique<PortalGlobalShortcuts>(std::move(bus));
}

} // namespace pictarra::plugins
