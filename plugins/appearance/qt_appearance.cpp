#include "plugins/appearance/qt_appearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEvent>
#include <QPalette>
#include <QStyle>

// Qt 6.4 has no public way to read the desktop's palette once the application has set its own.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

namespace pictarra::plugins {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
const QString kInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kAnimationsKey = QStringLiteral("enable-animations");

// Start-up waits for the portal at most this long; a portal that is still starting is then
// picked up through SettingChanged or the next read.
constexpr int kPortalTimeoutMs = 400;

// Read wraps the value in one more variant than ReadOne; unwrap whatever arrives.
QVariant unwrap(QVariant value)
{
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>() &&
         value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

std::optional<uint> unwrapScheme(const QVariant &value)
{
    bool ok = false;
    const uint scheme = unwrap(value).toUInt(&ok);
    return ok ? std::optional<uint>(scheme) : std::nullopt;
}

std::optional<bool> unwrapBool(const QVariant &value)
{
    const QVariant inner = unwrap(value);
    if (inner.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return inner.toBool();
}

std::optional<QVariant> callPortal(const QString &method, const QString &group, const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << group << key;
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kPortalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first();
}

std::optional<uint> callPortal(const QString &method)
{
    const std::optional<QVariant> value = callPortal(method, kGroup, kKey);
    return value ? unwrapScheme(*value) : std::nullopt;
}

// The palette Qt lays the application's own over: the platform theme's, completed by the
// style's. QGuiApplication::palette() is the application's once it has set one.
QPalette desktopPalette()
{
    QPalette palette =
        QApplication::style() ? QApplication::style()->standardPalette() : QPalette(Qt::lightGray);
    if (const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme()) {
        if (const QPalette *themePalette = theme->palette())
            palette = themePalette->resolve(palette);
    }
    return palette;
}

Brightness paletteBrightness()
{
    const QColor window = desktopPalette().color(QPalette::Active, QPalette::Window);
    return window.lightness() < 128 ? Brightness::dark : Brightness::light;
}

} // namespace

std::optional<Brightness> brightnessFromColorScheme(uint colorScheme)
{
    switch (colorScheme) {
    case 1:
        return Brightness::dark;
    case 2:
        return Brightness::light;
    default:
        return std::nullopt;
    }
}

QtAppearance::QtAppearance()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Taking the whole message keeps the subscription independent of how QtDBus matches
        // a variant argument against a slot parameter.
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QDBusMessage)));
    }
    m_paletteBrightness = paletteBrightness();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

void QtAppearance::readPortal()
{
    m_portalRead = true;
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    m_colorScheme = callPortal(QStringLiteral("ReadOne"));
    if (!m_colorScheme)
        m_colorScheme = callPortal(QStringLiteral("Read"));
}

Brightness QtAppearance::platformBrightness()
{
    if (!m_portalRead)
        readPortal();
    if (m_colorScheme) {
        if (auto brightness = brightnessFromColorScheme(*m_colorScheme))
            return *brightness;
    }
    return paletteBrightness();
}

int QtAppearance::addChangeHandler(std::function<void()> handler)
{
    const int id = m_nextHandler++;
    m_handlers.emplace(id, std::move(handler));
    return id;
}

void QtAppearance::removeChangeHandler(int id)
{
    m_handlers.erase(id);
}

void QtAppearance::notify()
{
    // A handler may add or remove handlers while being told.
    const auto handlers = m_handlers;
    for (const auto &[id, handler] : handlers) {
        if (m_handlers.count(id) && handler)
            handler();
    }
}

bool QtAppearance::portalDecides() const
{
    return m_colorScheme && brightnessFromColorScheme(*m_colorScheme).has_value();
}

bool QtAppearance::animationsEnabled()
{
    if (!m_animationsRead) {
        m_animationsRead = true;
        if (QDBusConnection::sessionBus().isConnected()) {
            std::optional<QVariant> value =
                callPortal(QStringLiteral("ReadOne"), kInterfaceGroup, kAnimationsKey);
            if (!value)
                value = callPortal(QStringLiteral("Read"), kInterfaceGroup, kAnimationsKey);
            if (value)
                m_animations = unwrapBool(*value);
        }
    }
    return m_animations.value_or(true);
}

int QtAppearance::addAnimationsChangeHandler(std::function<void()> handler)
{
    const int id = m_nextHandler++;
    m_animationsHandlers.emplace(id, std::move(handler));
    return id;
}

void QtAppearance::removeAnimationsChangeHandler(int id)
{
    m_animationsHandlers.erase(id);
}

void QtAppearance::onSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() >= 3 && arguments[0].toString() == kInterfaceGroup &&
        arguments[1].toString() == kAnimationsKey) {
        const std::optional<bool> enabled = unwrapBool(arguments[2]);
        if (!enabled || (m_animationsRead && enabled == m_animations))
            return;
        m_animationsRead = true;
        m_animations = enabled;
        // A handler may remove handlers: call the ones still there.
        const auto handlers = m_animationsHandlers;
        for (const auto &[id, handler] : handlers) {
            if (m_animationsHandlers.count(id) && handler)
                handler();
        }
        return;
    }
    if (arguments.size() < 3 || arguments[0].toString() != kGroup ||
        arguments[1].toString() != kKey)
        return;
    const std::optional<uint> scheme = unwrapScheme(arguments[2]);
    if (!scheme || scheme == m_colorScheme)
        return;
    m_portalRead = true;
    m_colorScheme = scheme;
    notify();
}

bool QtAppearance::eventFilter(QObject *watched, QEvent *event)
{
    // The desktop's palette may have changed with the platform theme or the style. The
    // application setting a palette of its own also arrives here, and changes nothing.
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::ThemeChange:
    case QEvent::StyleChange: {
        const Brightness brightness = paletteBrightness();
        if (brightness != m_paletteBrightness) {
            m_paletteBrightness = brightness;
            // The palette only decides while the portal has no preference.
            if (!portalDecides())
                notify();
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pictarra::plugins
