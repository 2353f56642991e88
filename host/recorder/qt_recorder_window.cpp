/*
 * Reads and changes the host widget's state on the X server, over the connection that Qt already
 * holds. Connection and native window are looked up again for each request instead of being kept,
 * as both can be absent and the window can be replaced. Input transparency has no member of its
 * own either: it is the window's input shape on the server, which SetInputTransparent writes and
 * IsInputTransparent reads back.
 */
#include "host/recorder/qt_recorder_window.h"

#include "host/recorder/xcb_handles.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/shape.h>

#include <cmath>

namespace pictarra::recorder {

namespace {

xcb_connection_t *QtConnection()
{
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t RootOf(xcb_connection_t *c)
{
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Qt replaces the native window for some flag changes, and QWidget::winId() may still name the
// old one afterwards; the QWindow always knows the current one.
xcb_window_t NativeWindow(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return xcb_window_t(handle ? handle->winId() : window->winId());
}

} // namespace

QtRecorderWindow::QtRecorderWindow(QWidget *w)
    : window(w)
{ }

WindowMetrics QtRecorderWindow::Metrics() const
{
    WindowMetrics metrics;
    // The QPointer turns null when the widget is destroyed, which leaves the default metrics.
    if (!window) {
        return metrics;
    }
    const QScreen *screen = window->screen();
    metrics.scale = screen ? screen->devicePixelRatio() : window->devicePixelRatioF();

    xcb_connection_t *c = QtConnection();
    // Asking a widget without a native window for its id would create one, so such a widget takes
    // the Qt path below.
    if (c && window->testAttribute(Qt::WA_WState_Created)) {
        // The server knows where the client area really is, in device pixels.
        const auto cookie =
            xcb_translate_coordinates(c, NativeWindow(window), RootOf(c), 0, 0);
        XcbReply<xcb_translate_coordinates_reply_t> reply(
            xcb_translate_coordinates_reply(c, cookie, nullptr));
        if (reply) {
            metrics.originX = reply->dst_x;
            metrics.originY = reply->dst_y;
            return metrics;
        }
    }
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    // Qt's position is in logical units: x = 33 at scale 1.25 gives 41.25, rounded to pixel 41.
    metrics.originX = int32_t(std::lround(origin.x() * metrics.scale));
    metrics.originY = int32_t(std::lround(origin.y() * metrics.scale));
    return metrics;
}

void QtRecorderWindow::SetExcludedFromCapture(bool) { }

bool QtRecorderWindow::IsInputTransparent() const
{
    xcb_connection_t *c = QtConnection();
    if (!c || !window || !window->testAttribute(Qt::WA_WState_Created)) {
        return false;
    }
    XcbReply<xcb_shape_get_rectangles_reply_t> reply(xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, NativeWindow(window), XCB_SHAPE_SK_INPUT),
        nullptr));
    // An empty input region has no rectangles. A window whose input shape was never set reports
    // its full area, and a failed request counts as not transparent.
    return reply && reply->rectangles_len == 0;
}

void QtRecorderWindow::SetInputTransparent(bool transparent)
{
    xcb_connection_t *c = QtConnection();
    if (!c || !window || !window->testAttribute(Qt::WA_WState_Created)) {
        return;
    }
    const auto id = NativeWindow(window);
    if (transparent) {
        // Setting a list of zero rectangles leaves the input region empty, so the window gets no
        // pointer events.
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                             id, 0, 0, 0, nullptr);
    } else {
        // No mask: the input region is the whole window again.
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_NONE);
    }
    // No reply is awaited here, so without the flush the request could sit in the client's buffer.
    xcb_flush(c);
}

std::optional<ScreenPoint> QtRecorderWindow::Pointer() const
{
    xcb_connection_t *c = QtConnection();
    if (!c) {
        return std::nullopt;
    }
    XcbReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, RootOf(c)), nullptr));
    // When the pointer is on another screen, its coordinates relate to that screen's root and
    // would mislead the caller.
    if (!reply || !reply->same_screen) {
        return std::nullopt;
    }
    return ScreenPoint { reply->root_x, reply->root_y };
}

} // namespace pictarra::recorder
