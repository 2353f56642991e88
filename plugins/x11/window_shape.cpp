/*
 * Cuts a widget's native window to a region through the X Shape extension, reads back what the
 * screen shows there, and can hold the pointer. Each call looks up the connection and the native
 * window afresh and gives up quietly when either is absent. Two flags remember whether a shape and
 * a pointer grab are set, so undoing either is a no-op when there is nothing to undo. After
 * setShown a caller can poll inForce until the frame has followed, then use grab.
 */
#include "plugins/x11/window_shape.h"

#include "plugins/x11/xcb_util.h"

#include <QWidget>
#include <QWindow>

#include <xcb/shape.h>

#include <cmath>
#include <vector>

namespace pictarra::plugins {

namespace {

xcb_window_t nativeWindow(QWidget *window)
{
    // Asking an uncreated widget for its winId would create the native window as a side effect, so
    // this test comes first.
    if (!window || !window->testAttribute(Qt::WA_WState_Created))
        return XCB_WINDOW_NONE;
    // Qt replaces the native window for some flag changes, and QWidget::winId() may still name
    // the old one afterwards; the QWindow always knows the current one.
    const QWindow *handle = window->windowHandle();
    return xcb_window_t(handle ? handle->winId() : window->winId());
}

// Rounds outward so that no partly covered pixel is lost. At scale 1.5 a 3 by 3 rectangle at (1,
// 1) starts at floor(1.5) = 1 and ends at ceil(6.0) = 6, which makes it 5 pixels wide.
QRect devicePixels(const QRect &logical, qreal scale)
{
    const int left = int(std::floor(logical.left() * scale));
    const int top = int(std::floor(logical.top() * scale));
    // QRect::right() is one less than x plus width, so the exclusive edge is computed by hand.
    const int right = int(std::ceil((logical.x() + logical.width()) * scale));
    const int bottom = int(std::ceil((logical.y() + logical.height()) * scale));
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

WindowShape::WindowShape(QWidget *window)
    : m_window(window)
{ }

// The widget has to be alive still, as both calls read it through the plain pointer.
WindowShape::~WindowShape()
{
    grabPointer(false);
    clear();
}

bool WindowShape::available() const
{
    return x11::connection() && nativeWindow(m_window) != XCB_WINDOW_NONE;
}

qreal WindowShape::scale() const
{
    return m_window ? m_window->devicePixelRatioF() : 1.0;
}

void WindowShape::setShown(const QRegion &logical)
{
    xcb_connection_t *c = x11::connection();
    const xcb_window_t id = nativeWindow(m_window);
    if (!c || id == XCB_WINDOW_NONE)
        return;
    const qreal scale = m_window->devicePixelRatioF();
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(std::size_t(logical.rectCount()));
    for (const QRect &r : logical) {
        const QRect d = devicePixels(r, scale);
        rects.push_back({ int16_t(d.x()), int16_t(d.y()), uint16_t(d.width()),
                          uint16_t(d.height()) });
    }
    // Outward rounding can make neighbouring rectangles overlap, which the unsorted ordering
    // allows. An empty region sends no rectangles and hides the window entirely.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         id, 0, 0, uint32_t(rects.size()), rects.data());
    // In force before anything this program asks of others (the recorder's next grab).
    x11::Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    m_shaped = true;
}

void WindowShape::clear()
{
    xcb_connection_t *c = x11::connection();
    const xcb_window_t id = nativeWindow(m_window);
    // A window that was never shaped is left alone, so this can be called repeatedly.
    if (!m_shaped || !c || id == XCB_WINDOW_NONE)
        return;
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0, XCB_NONE);
    xcb_flush(c);
    m_shaped = false;
}

// Walks from the window up towards the root. True also means there is nothing to wait for: no
// shape set, no window, or a tree that cannot be read.
bool WindowShape::inForce() const
{
    xcb_connection_t *c = x11::connection();
    xcb_window_t id = nativeWindow(m_window);
    if (!m_shaped || !c || id == XCB_WINDOW_NONE)
        return true;
    const xcb_window_t root = x11::rootWindow(c);
    // Every ancestor below the root (the frame) must be shaped as well.
    for (int depth = 0; depth < 8; ++depth) {
        x11::Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr));
        if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            return true;
        id = tree->parent;
        x11::Reply<xcb_shape_query_extents_reply_t> extents(
            xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, id), nullptr));
        // This tells that the ancestor has some shape, not that it equals the latest one.
        if (!extents || !extents->bounding_shaped)
            return false;
    }
    return true;
}

QImage WindowShape::grab(const QRect &logical) const
{
    xcb_connection_t *c = x11::connection();
    const xcb_window_t id = nativeWindow(m_window);
    if (!c || id == XCB_WINDOW_NONE || logical.isEmpty())
        return {};
    const QRect d = devicePixels(logical, m_window->devicePixelRatioF());
    // Where the window's client area lies on the root.
    const xcb_window_t root = x11::rootWindow(c);
    // Translating the corner of the area itself gives root coordinates directly, frame offset
    // included.
    x11::Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, id, root, int16_t(d.x()), int16_t(d.y())), nullptr));
    if (!origin)
        return {};
    // Reading from the root takes in whatever windows are visible there. An area that reaches off
    // the screen makes the request fail, and the result is then a null image.
    x11::Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, origin->dst_x, origin->dst_y,
                      uint16_t(d.width()), uint16_t(d.height()), ~0u),
        nullptr));
    if (!image || image->depth < 24)
        return {};
    const int length = xcb_get_image_data_length(image.get());
    // Derived from the data received, so any row padding is included; rows shorter than four bytes
    // a pixel are refused below.
    const int stride = d.height() > 0 ? length / d.height() : 0;
    if (stride < d.width() * 4)
        return {};
    QImage out(xcb_get_image_data(image.get()), d.width(), d.height(), stride,
               QImage::Format_RGB32);
    // The image above merely wraps the reply's memory, which is freed on return, so the pixels are
    // copied out.
    return out.copy();
}

void WindowShape::grabPointer(bool on)
{
    xcb_connection_t *c = x11::connection();
    const xcb_window_t id = nativeWindow(m_window);
    if (on == m_grabbed || !c || id == XCB_WINDOW_NONE)
        return;
    if (on) {
        const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
            | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW
            | XCB_EVENT_MASK_LEAVE_WINDOW;
        x11::Reply<xcb_grab_pointer_reply_t> reply(xcb_grab_pointer_reply(
            c,
            xcb_grab_pointer(c, 1, id, events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                             XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
            nullptr));
        // The server refuses while another client holds the pointer. The flag then stays false and
        // a later call tries again.
        m_grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    } else {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_flush(c);
        m_grabbed = false;
    }
}

} // namespace pictarra::plugins
