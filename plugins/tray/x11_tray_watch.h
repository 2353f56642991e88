#pragma once

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <functional>

namespace pictarra::plugins {

// Tells when the desktop's XEmbed tray changes hands: the owner of the _NET_SYSTEM_TRAY_S0
// selection is set, or goes away with its window or its program. The X server reports it, so
// nobody has to keep asking. Does nothing without an X connection.
class X11TrayWatch final : public QAbstractNativeEventFilter
{
public:
    explicit X11TrayWatch(std::function<void()> onOwnerChanged);
    ~X11TrayWatch() override;
    X11TrayWatch(const X11TrayWatch &) = delete;
    X11TrayWatch &operator=(const X11TrayWatch &) = delete;

    // Whether it watches at all (an X connection with XFixes).
    bool isActive() const { return m_connection != nullptr; }
    // Whether somebody owns the tray selection right now, as the X server says.
    bool hasOwner() const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<void()> m_onOwnerChanged;
    xcb_connection_t *m_connection = nullptr;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    uint8_t m_firstEvent = 0;
};

} // namespace pictarra::plugins
