#pragma once

#include <QObject>
#include <QPointF>
#include <QVariantAnimation>

class QPainter;
class QPainterPath;
class QWidget;

namespace pictarra::app {

// The ink ripple of a pressed surface: a circle that spreads from the press point over the
// surface and fades once released. Paint it clipped to the surface's shape.
class Ripple : public QObject
{
    Q_OBJECT
public:
    explicit Ripple(QWidget *surface);

    void press(QPointF at);
    void release();
    bool active() const;
    void paint(QPainter &painter, const QPainterPath &shape, const QColor &color) const;

private:
    QWidget *m_surface;
    QPointF m_centre;
    QVariantAnimation m_spread;
    QVariantAnimation m_fade;
    bool m_held = false;
};

} // namespace pictarra::app
