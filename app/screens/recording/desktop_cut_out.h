#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <functional>
#include <memory>

class QPainter;
class QWidget;

namespace pictarra::plugins {
class WindowShape;
}

namespace pictarra::app {

// The pixels a painting touches at all, however faintly, on a canvas at `bounds`.
QRegion paintedPixels(const QRect &bounds, const std::function<void(QPainter &)> &paint);

// A see-through window where see-through pixels would not show the desktop (X11 without a
// compositing manager): the window is cut down to what it draws, translucent marks are drawn
// over the desktop as it was when they first covered it, and the window can take the pointer by
// a grab where it has no pixels to click. Window coordinates throughout.
class DesktopCutOut
{
public:
    // None where the window's see-through pixels show the desktop anyway (or off X11).
    static std::unique_ptr<DesktopCutOut> createIfNeeded(QWidget *window);
    ~DesktopCutOut();

    // Shows `drawn` of the window and nothing else. The part of `marks` (translucent drawing
    // inside `area`) not covered before is read off the screen first; `repaintNow` must paint
    // the given rectangle at once, before the window shows it.
    void update(const QRect &area, const QRegion &marks, const QRegion &drawn,
                const std::function<void(const QRect &)> &repaintNow);
    void takePointer(bool take);
    // The window manager's frame has taken the shape over as well.
    bool inForce() const;
    // The desktop under the marks, for painting below them.
    void paintUnderlay(QPainter &painter, const QRect &area, QPoint windowOffset) const;

private:
    explicit DesktopCutOut(std::unique_ptr<plugins::WindowShape> shape);

    std::unique_ptr<plugins::WindowShape> m_shape;
    QImage m_underlay; // device pixels of the area
    QRegion m_underlayKnown;
};

} // namespace pictarra::app
