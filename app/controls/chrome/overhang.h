#pragma once

#include <QtGlobal>

class QPainter;
class QWidget;

namespace pictarra::app {

// A widget cannot paint beyond its own rectangle, and its parent clips it. Controls that draw
// outside themselves (the glow under a gradient button, a focus ring around it) implement
// Overhanging; the nearest OverhangHost among their ancestors (a glass panel, the window bar,
// the background) paints that part beneath them, clipped to the host as a clipping parent would.
class Overhanging
{
public:
    virtual ~Overhanging() = default;
    // Paints in the control's own coordinates.
    virtual void paintOverhang(QPainter &painter) const = 0;
    // How far the painting reaches beyond the control's rectangle.
    virtual qreal overhangReach() const = 0;
};

class OverhangHost
{
public:
    virtual ~OverhangHost() = default;
};

// Called by a host in its paintEvent, after its own background: paints the overhangs of the
// visible controls it hosts.
void paintOverhangs(QPainter &painter, QWidget *host);

// Called by a control when its overhang changed or moved: repaints that area of its host.
void updateOverhang(QWidget *control);

} // namespace pictarra::app
