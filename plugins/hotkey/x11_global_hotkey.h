#pragma once

#include "plugins/hotkey/hotkey.h"
#include "plugins/hotkey/x11_key_grab.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace pictarra::plugins {

// Passive key grabs on the root window, made on Qt's own connection so that the key presses
// arrive in Qt's event stream, where a native event filter picks them out.
class X11GlobalHotKey final : public QObject, public GlobalHotKey, public QAbstractNativeEventFilter
{
public:
    X11GlobalHotKey();
    ~X11GlobalHotKey() override;

    bool isAvailable() override { return m_connection != nullptr; }
    void unregisterAll() override;
    void registerHotKey(const HotKey &hotKey,
                        std::function<void(const HotKey &)> keyDownHandler) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Registration
    {
        HotKey hotKey;
        uint16_t modifiers = 0;
        x11::KeyGrab grab;
        std::function<void(const HotKey &)> handler;
    };

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::vector<Registration> m_registrations;
};

} // namespace pictarra::plugins
