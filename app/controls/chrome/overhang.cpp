/*
 * Finds the nearest host above a control and lets that host paint, or repaint, what the control
 * draws outside its own rectangle.
 */
#include "app/controls/chrome/overhang.h"

#include <QPainter>
#include <QWidget>

namespace pictarra::app {

namespace {

QWidget *hostOf(const QWidget *control)
{
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        if (dynamic_cast<OverhangHost *>(w))
            return w;
    }
    return nullptr;
}

} // namespace

void paintOverhangs(QPainter &painter, QWidget *host)
{
    for (QWidget *child : host->findChildren<QWidget *>()) {
        const auto *overhanging = dynamic_cast<const Overhanging *>(child);
        // findChildren also returns controls inside nested hosts; those are skipped here because
        // their own nearer host paints them.
        if (!overhanging || !child->isVisibleTo(host) || hostOf(child) != host)
            continue;
        painter.save();
        painter.translate(child->mapTo(host, QPointF(0, 0)));
        overhanging->paintOverhang(painter);
        painter.restore();
    }
}

void updateOverhang(QWidget *control)
{
    const auto *overhanging = dynamic_cast<const Overhanging *>(control);
    QWidget *host = hostOf(control);
    if (!overhanging || !host)
        return;
    const qreal reach = overhanging->overhangReach();
    // With a reach of 4, a 100 by 40 control at (10, 10) gives a 108 by 48 area at (6, 6);
    // fractions round outwards.
    const QRectF area = QRectF(control->mapTo(host, QPointF(0, 0)), control->size())
                            .adjusted(-reach, -reach, reach, reach);
    host->update(area.toAlignedRect());
}

} // namespace pictarra::app
