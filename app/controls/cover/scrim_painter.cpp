#include "app/controls/cover/scrim_painter.h"

#include "app/controls/annotation/annotation_blur.h"
#include "app/controls/annotation/annotation_painter.h"
#include "app/controls/cover/scrim_edge_painter.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace pictarra::app {

namespace {

using namespace scrim;

// Device pixels the painter can still change: the canvas, cut by the dirty region a widget is
// repainting and by the painter's own clip.
QRegion visibleDeviceRegion(const QPainter &painter, QSizeF size)
{
    const QTransform device = painter.deviceTransform();
    QRegion visible(device.mapRect(QRectF(QPointF(0, 0), size)).toAlignedRect());
    if (const QPaintEngine *engine = painter.paintEngine()) {
        const QRegion system = engine->systemClip();
        if (!system.isEmpty())
            visible &= system;
    }
    if (painter.hasClipping())
        visible &= device.mapRect(painter.clipBoundingRect()).toAlignedRect();
    return visible;
}

// A canvas that is turned (never the editor's) is drawn as plain vector graphics.
void paintTurned(QPainter &painter, QSizeF size, const std::optional<QRectF> &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(QRectF(QPointF(0, 0), size));
    if (rect)
        outside.addRect(*rect);
    painter.fillPath(outside, dimColor());
    if (rect) {
        paintBlurred(painter, *rect, kGlowSigma, colorWithAlpha(kGlow, kGlowAlpha),
                     [&](QPainter &mask) {
                         mask.setPen(QPen(Qt::black, kGlowWidth));
                         mask.setBrush(Qt::NoBrush);
                         mask.drawRect(*rect);
                     });
        std::vector<QLineF> all;
        for (const std::vector<QLineF> &edge : outlineDashes(*rect, QRectF(QPointF(0, 0), size)))
            all.insert(all.end(), edge.begin(), edge.end());
        painter.setBrush(Qt::NoBrush);
        for (const QColor &color :
             { colorWithAlpha(0xFFFFFFFF, kOutlineWhiteAlpha), QColor::fromRgba(kOutlineTeal) }) {
            painter.setPen(QPen(color, kOutlineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter.drawLines(all.data(), int(all.size()));
        }
    }
    painter.restore();
}

} // namespace

ScrimPainter::ScrimPainter(std::optional<QRectF> rect)
    : m_rect(rect)
{ }

void ScrimPainter::paint(QPainter &painter, QSizeF size) const
{
    const QRegion visible = visibleDeviceRegion(painter, size);
    if (visible.isEmpty())
        return;
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale) {
        paintTurned(painter, size, m_rect);
        return;
    }
    // Piece by piece over the visible region, so that a thin dirty region along the selection's
    // edges costs only its own pixels.
    QList<QRect> pieces;
    if (visible.rectCount() <= 64)
        pieces = QList<QRect>(visible.begin(), visible.end());
    else
        pieces.append(visible.boundingRect());
    for (const QRect &piece : pieces) {
        // A plain clip rectangle per piece keeps the raster engine on its fast paths.
        painter.save();
        drawInDevicePixels(painter);
        painter.setClipRect(piece, Qt::IntersectClip);
        QRegion plain(piece);
        if (m_rect)
            plain -= paintEdgeBands(painter, device, *m_rect, piece);
        for (const QRect &area : plain)
            painter.fillRect(area, dimColor());
        if (m_rect)
            paintOutlineStrips(painter, device, *m_rect, piece);
        painter.restore();
    }
}

QRegion ScrimPainter::changedRegion(const std::optional<QRectF> &before,
                                    const std::optional<QRectF> &after, QSizeF size)
{
    if (before == after)
        return {};
    const QRect canvas = QRectF(QPointF(0, 0), size).toAlignedRect();
    // Every pixel that differs lies in a band around one of the two outlines, or inside exactly
    // one of the two rectangles (undimmed there, dimmed in the other).
    auto band = [](const std::optional<QRectF> &r) {
        if (!r)
            return QRegion();
        QRegion region(r->adjusted(-kReach, -kReach, kReach, kReach).toAlignedRect());
        const QRectF core = r->adjusted(kReach, kReach, -kReach, -kReach);
        if (core.width() > 2 && core.height() > 2) {
            const QPoint topLeft(int(std::ceil(core.left())), int(std::ceil(core.top())));
            const QPoint bottomRight(int(std::floor(core.right())), int(std::floor(core.bottom())));
            region -= QRect(topLeft, bottomRight - QPoint(1, 1));
        }
        return region;
    };
    auto inside = [](const std::optional<QRectF> &r) {
        return r ? QRegion(r->toAlignedRect()) : QRegion();
    };
    const QRegion changed = band(before) | band(after) | (inside(before) ^ inside(after));
    return changed & canvas;
}

} // namespace pictarra::app
