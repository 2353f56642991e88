#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

class QWidget;

namespace pictarra::plugins {

// A top-level window cut down to what it draws, for desktops without a compositing manager,
// where its see-through pixels would otherwise hide the desktop. Off X11 (and without a window
// system) every call does nothing. The window gets its full shape back when this is destroyed.
class WindowShape
{
public:
    explicit WindowShape(QWidget *window);
    ~WindowShape();
    WindowShape(const WindowShape &) = delete;
    WindowShape &operator=(const WindowShape &) = delete;

    // Whether this can shape the window (it runs on X11).
    bool available() const;
    // Device pixels per logical pixel of the window.
    qreal scale() const;
    // The part of the window that is shown, in its logical coordinates; pixels elsewhere are
    // the desktop's.
    void setShown(const QRegion &logical);
    // Shown whole again.
    void clear();
    // Whether the shape is in force on screen: a window manager's frame around the window takes
    // the window's shape over a moment after it is set.
    bool inForce() const;
    // What the screen shows at `logical` (window coordinates), in device pixels; null off X11.
    QImage grab(const QRect &logical) const;
    // Takes every pointer event, wherever the pointer is, while on; events over the window's
    // shown part still go where they would.
    void grabPointer(bool on);

private:
    QWidget *m_window;
    bool m_shaped = false;
    bool m_grabbed = false;
};

} // namespace pictarra::plugins
