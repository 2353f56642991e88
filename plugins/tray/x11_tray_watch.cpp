/*
 * Subscribes through XFixes to owner changes of the tray selection and runs the callback on each
 * matching event. The constructor selects the events and installs this object as a native event
 * filter, so with a connection the QCoreApplication must already exist. hasOwner() asks the server
 * directly instead of relying on past events.
 */
#include "plugins/tray/x11_tray_watch.h"

#include "plugins/x11/xcb_util.h"

#include <QCoreApplication>

#include <xcb/xfixes.h>

namespace pictarra::plugins {

X11TrayWatch::X11TrayWatch(std::function<void()> onOwnerChanged)
    : m_onOwnerChanged(std::move(onOwnerChanged))
    , m_connection(x11::connection())
{
    if (!m_connection)
        return;
    // The reply belongs to xcb's own cache and must not be freed.
    const xcb_query_extension_reply_t *xfixes =
        xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    m_selection = x11::internAtom(m_connection, "_NET_SYSTEM_TRAY_S0");
    if (!xfixes || !xfixes->present || m_selection == XCB_ATOM_NONE) {
        // A null connection marks the watch as inactive: hasOwner() then returns false and the
        // destructor has nothing to undo.
        m_connection = nullptr;
        return;
    }
    m_firstEvent = xfixes->first_event;
    // Qt has negotiated the XFixes version on its connection already.
    xcb_xfixes_select_selection_input(m_connection, x11::rootWindow(m_connection), m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Requests are buffered by xcb; without a flush the subscription could sit unsent.
    xcb_flush(m_connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11TrayWatch::~X11TrayWatch()
{
    if (!m_connection)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // The stored pointer is used only while it is still the current connection.
    if (x11::connection() == m_connection) {
        xcb_xfixes_select_selection_input(m_connection, x11::rootWindow(m_connection), m_selection,
                                          0);
        xcb_flush(m_connection);
    }
}

bool X11TrayWatch::hasOwner() const
{
    if (!m_connection)
        return false;
    // Waits for a server round trip; a failed request gives a null reply, which counts as no
    // owner.
    x11::Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool X11TrayWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client. With a first event of 87 and a notify
    // offset of 0, both 87 and 215 match.
    if ((event->response_type & ~0x80) != m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    if (notify->selection != m_selection)
        return false;
    // Told after the event has been handled: the listener may look at the tray again at once.
    if (m_onOwnerChanged)
        m_onOwnerChanged();
    return true;
}

} // namespace pictarra::plugins
