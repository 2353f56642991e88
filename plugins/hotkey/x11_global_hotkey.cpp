/*
 * Grabs keys on the X11 root window and turns their presses into handler calls. registerHotKey
 * grabs a key and appends a registration; the native event filter compares root-window key presses
 * with those registrations and queues the matching handler on the event loop. Without an X
 * connection no filter is installed and registerHotKey throws.
 */
#include "plugins/hotkey/x11_global_hotkey.h"

#include "plugins/x11/xcb_util.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace pictarra::plugins {

X11GlobalHotKey::X11GlobalHotKey()
    : m_connection(x11::connection())
    , m_root(x11::rootWindow(m_connection))
{
    if (m_connection)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalHotKey::~X11GlobalHotKey()
{
    if (m_connection) {
        unregisterAll();
        // The application object may be gone before this one at shutdown.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void X11GlobalHotKey::unregisterAll()
{
    if (m_connection) {
        for (const Registration &registration : m_registrations)
            x11::ungrabKey(m_connection, m_root, registration.grab);
    }
    m_registrations.clear();
}

void X11GlobalHotKey::registerHotKey(const HotKey &hotKey,
                                     std::function<void(const HotKey &)> keyDownHandler)
{
    if (!m_connection)
        throw std::runtime_error("Global shortcuts need an X11 display");
    const std::optional<xcb_keycode_t> keycode = x11::keycodeFor(hotKey.key);
    if (!keycode) {
        throw std::runtime_error("The key of shortcut \"" + hotKey.identifier.toStdString() +
                                 "\" has no X11 keycode");
    }

    // Stored only after the grab succeeds, so a throw leaves m_registrations as it was.
    Registration registration;
    registration.hotKey = hotKey;
    registration.modifiers = x11::modifierMask(hotKey.modifiers);
    registration.handler = std::move(keyDownHandler);
    const auto variants = x11::lockVariants(registration.modifiers, x11::numLockMask(m_connection));
    registration.grab = x11::grabKey(m_connection, m_root, *keycode, variants);
    if (registration.grab.refused) {
        // Releases whatever variants were grabbed despite the refusal; this registration is never
        // stored, so unregisterAll could not do it.
        x11::ungrabKey(m_connection, m_root, registration.grab);
        throw std::runtime_error("XGrabKey failed: shortcut \"" + hotKey.identifier.toStdString() +
                                 "\" is held by another program");
    }
    m_registrations.push_back(std::move(registration));
}

bool X11GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_registrations.empty())
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client; masking it leaves the type, so 0x82 reads
    // as 2, a key press.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    if (press->event != m_root)
        return false;

    // Bits outside kShortcutModifierBits are dropped, so they cannot spoil the exact comparison
    // with a registration's mask.
    const uint16_t modifiers = press->state & x11::kShortcutModifierBits;
    for (const Registration &registration : m_registrations) {
        if (registration.grab.keycode != press->detail || registration.modifiers != modifiers)
            continue;
        // Run the handler from the event loop rather than inside Qt's event dispatch, so that
        // it may open windows or dialogs freely; it may also unregister shortcuts.
        QTimer::singleShot(0, this, [this, identifier = registration.hotKey.identifier] {
            // Looked up again by identifier, since the registration may be gone when the timer
            // fires; then nothing runs.
            for (const Registration &r : m_registrations) {
                if (r.hotKey.identifier == identifier) {
                    // Copies, because the handler may clear m_registrations while it is running.
                    const auto handler = r.handler;
                    const HotKey hotKey = r.hotKey;
                    handler(hotKey);
                    return;
                }
            }
        });
        return true;
    }
    return false;
}

} // namespace pictarra::plugins
