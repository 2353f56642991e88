/*
 * Dims a canvas around an optional clear rectangle and rings that rectangle with a blurred glow
 * and a dashed outline. Painting first finds the device pixels that can still change, then lays
 * down the dimming, the glow and the dashes in that order, each over the last. The glow is
 * computed in device pixels and the dashes in logical coordinates, both limited to the visible
 * part. A separate function tells a caller which area differs between two rectangles, so that
 * moving one needs no full repaint.
 */
#include "app/controls/scrim_painter.h"

#include "app/controls/annotation_blur.h"
#include "app/controls/annotation_painter.h"

#include <QImage>
#include <QLineF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <vector>

namespace pictarra::app {

namespace {

constexpr QRgb kDim = 0xFF04141A;
constexpr double kDimAlpha = 0.55;
constexpr QRgb kGlow = 0xFF1F97B0;
constexpr double kGlowAlpha = 0.6;
// Width and sigma are in logical units; paintGlow scales them to device pixels.
constexpr double kGlowWidth = 5;
constexpr double kGlowSigma = 6;
constexpr double kOutlineWidth = 1.5;
constexpr double kDash = 4; // dashes and gaps alike

// Device pixels the painter can still change: the canvas, cut by the dirty region a widget is
// repainting and by the painter's own clip.
QRect visibleDeviceRect(const QPainter &painter, QSizeF size)
{
    const QTransform device = painter.deviceTransform();
    QRect visible = device.mapRect(QRectF(QPointF(0, 0), size)).toAlignedRect();
    if (const QPaintEngine *engine = painter.paintEngine()) {
        const QRegion system = engine->systemClip();
        // An empty system clip counts as no limit, not as nothing to paint.
        if (!system.isEmpty())
            visible &= system.boundingRect();
    }
    // The clip's bounds are logical, so they are mapped first. Bounding boxes may take in more
    // than the real clip, which costs work but leaves the result unchanged.
    if (painter.hasClipping())
        visible &= device.mapRect(painter.clipBoundingRect()).toAlignedRect();
    return visible;
}

// Share of a Gaussian of `sigma` centred at `c` that falls inside [lo, hi]: one axis of a
// blurred, axis-aligned rectangle.
float blurredInterval(double c, double lo, double hi, double sigma)
{
    // Difference of two Gaussian tails: near 1 deep inside a wide interval, 0.5 on one of its ends
    // and near 0 far outside.
    const double k = 1 / (sigma * std::sqrt(2.0));
    return float(0.5 * (std::erfc((lo - c) * k) - std::erfc((hi - c) * k)));
}

// The ring stroked along the rectangle's edge, blurred: the blurred outer box minus the blurred
// inner box, each of which is a product of two one-dimensional profiles. Only the bands where it
// is not zero, and only their visible part, are computed and drawn, in device pixels.
void paintGlow(QPainter &painter, const QRectF &rect, const QRect &visible)
{
    const QTransform device = painter.deviceTransform();
    // One factor for both axes, from the change in area: a transform that doubles both sides has
    // determinant 4 and scale 2, so sigma becomes 12.
    const double scale = std::sqrt(std::abs(device.determinant()));
    const double sigma = kGlowSigma * scale;
    const double half = kGlowWidth / 2 * scale;
    const QRectF box = device.mapRect(rect);
    const QRectF outer = box.adjusted(-half, -half, half, half);
    const QRectF inner = box.adjusted(half, half, -half, -half);
    // A rectangle no wider or no taller than the ring's full width leaves no hole, and the outer
    // box alone is blurred.
    const bool hasInner = inner.width() > 0 && inner.height() > 0;
    // Three sigmas past an edge the profile is about 0.00135, which rounds to shade 0 of 255, so
    // cutting there leaves no visible seam.
    const double reach = std::ceil(3 * sigma) + 1;

    const QRect whole = outer.adjusted(-reach, -reach, reach, reach).toAlignedRect() & visible;
    if (whole.isEmpty())
        return;
    QRegion bands(whole);
    if (hasInner) {
        // Rounded inwards, so a pixel only partly inside the empty core stays in the bands.
        const int left = int(std::ceil(inner.left() + reach));
        const int top = int(std::ceil(inner.top() + reach));
        const int right = int(std::floor(inner.right() - reach));
        const int bottom = int(std::floor(inner.bottom() - reach));
        if (right > left && bottom > top)
            bands -= QRect(left, top, right - left, bottom - top);
    }

    // One profile per column and per row, sampled at pixel centres, keeps the costly erfc calls to
    // width plus height instead of their product.
    std::vector<float> outerX(std::size_t(whole.width())), innerX(outerX.size());
    std::vector<float> outerY(std::size_t(whole.height())), innerY(outerY.size());
    for (int i = 0; i < whole.width(); ++i) {
        const double c = whole.left() + i + 0.5;
        outerX[std::size_t(i)] = blurredInterval(c, outer.left(), outer.right(), sigma);
        innerX[std::size_t(i)] =
            hasInner ? blurredInterval(c, inner.left(), inner.right(), sigma) : 0.f;
    }
    for (int i = 0; i < whole.height(); ++i) {
        const double c = whole.top() + i + 0.5;
        outerY[std::size_t(i)] = blurredInterval(c, outer.top(), outer.bottom(), sigma);
        innerY[std::size_t(i)] =
            hasInner ? blurredInterval(c, inner.top(), inner.bottom(), sigma) : 0.f;
    }

    // Maps a strength of 0 to 255 to a colour, premultiplied as the image format requires. With a
    // glow alpha of 153, strength 128 gives alpha 77.
    std::array<QRgb, 256> shades {};
    const QColor glow = colorWithAlpha(kGlow, kGlowAlpha);
    for (int i = 0; i < 256; ++i) {
        const int alpha = int(std::lround(glow.alpha() * i / 255.0));
        shades[std::size_t(i)] = qPremultiply(qRgba(glow.red(), glow.green(), glow.blue(), alpha));
    }

    painter.save();
    // The bands are in device pixels; the restore below gives paint its logical coordinates back
    // for the dashes.
    drawInDevicePixels(painter);
    for (const QRect &tile : bands) {
        QImage image(tile.size(), QImage::Format_ARGB32_Premultiplied);
        // The profiles start at the corner of `whole`, so each tile needs its offset into them.
        const int x0 = tile.left() - whole.left();
        const int y0 = tile.top() - whole.top();
        for (int y = 0; y < tile.height(); ++y) {
            const float oy = outerY[std::size_t(y0 + y)];
            const float iy = innerY[std::size_t(y0 + y)];
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < tile.width(); ++x) {
                const std::size_t col = std::size_t(x0 + x);
                // On the middle of a long edge at scale 1 the ring spans 2.5 either side, giving
                // about 0.32 and shade 82.
                const float g = outerX[col] * oy - innerX[col] * iy;
                line[x] = shades[std::size_t(std::clamp(int(g * 255.f + 0.5f), 0, 255))];
            }
        }
        painter.drawImage(tile.topLeft(), image);
    }
    painter.restore();
}

// Each edge on its own, from its first corner going clockwise: dash, gap, dash... with the last
// piece cut at the edge's end.
std::vector<QLineF> outlineDashes(const QRectF &r, const QRectF &visible)
{
    const std::array<QLineF, 4> edges { QLineF(r.topLeft(), r.topRight()),
                                        QLineF(r.topRight(), r.bottomRight()),
                                        QLineF(r.bottomRight(), r.bottomLeft()),
                                        QLineF(r.bottomLeft(), r.topLeft()) };
    std::vector<QLineF> dashes;
    for (const QLineF &edge : edges) {
        const double length = edge.length();
        // An edge without length has no direction, and the division below would be by zero.
        if (length == 0)
            continue;
        const QPointF step = (edge.p2() - edge.p1()) / length;
        // Counted from the corner, not from the visible part, so a partial repaint puts dashes
        // where a full one does. An edge of 10 gets 0 to 4 and 8 to 10.
        for (double d = 0; d < length; d += 2 * kDash) {
            const QLineF dash(edge.p1() + step * d, edge.p1() + step * std::min(d + kDash, length));
            // A straight dash has a box without area, which never intersects anything in Qt; the
            // margin gives it one and also covers the pen's width.
            if (visible.intersects(
                    QRectF(dash.p1(), dash.p2()).normalized().adjusted(-2, -2, 2, 2)))
                dashes.push_back(dash);
        }
    }
    return dashes;
}

} // namespace

ScrimPainter::ScrimPainter(std::optional<QRectF> rect)
    : m_rect(rect)
{ }

void ScrimPainter::paint(QPainter &painter, QSizeF size) const
{
    const QRect visible = visibleDeviceRect(painter, size);
    if (visible.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF canvas(QPointF(0, 0), size);
    const QColor dim = colorWithAlpha(kDim, kDimAlpha);
    if (!m_rect) {
        painter.fillRect(canvas, dim);
        painter.restore();
        return;
    }

    QPainterPath outside;
    // The rectangle lies inside both shapes, so odd-even filling leaves it clear.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(canvas);
    outside.addRect(*m_rect);
    painter.fillPath(outside, dim);

    paintGlow(painter, *m_rect, visible);

    // The dashes are culled in logical coordinates, so the visible device area is mapped back.
    const QRectF visibleLogical = painter.deviceTransform().inverted().mapRect(QRectF(visible));
    const std::vector<QLineF> dashes = outlineDashes(*m_rect, visibleLogical);
    painter.setBrush(Qt::NoBrush);
    // Flat caps keep each dash 4 long; square ones would add 0.75 at both ends and shrink the gaps
    // to 2.5.
    painter.setPen(QPen(colorWithAlpha(0xFFFFFFFF, 0.85), kOutlineWidth, Qt::SolidLine, Qt::FlatCap,
                        Qt::MiterJoin));
    painter.drawLines(dashes.data(), int(dashes.size()));
    painter.setPen(QPen(QColor::fromRgba(0xFF3FBCC9), kOutlineWidth, Qt::SolidLine, Qt::FlatCap,
                        Qt::MiterJoin));
    painter.drawLines(dashes.data(), int(dashes.size()));
    painter.restore();
}

// Relies on kReach being at least as far as the glow and dashes paint from the edge; any less
// would leave stale pixels after a move.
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
            // The QRect made from two points includes its last pixel, hence the 1 taken off: a
            // core from 10.2 to 50.7 removes pixels 11 to 49.
            const QPoint bottomRight(int(std::floor(core.right())), int(std::floor(core.bottom())));
            region -= QRect(topLeft, bottomRight - QPoint(1, 1));
        }
        return region;
    };
    auto inside = [](const std::optional<QRectF> &r) {
        return r ? QRegion(r->toAlignedRect()) : QRegion();
    };
    // The exclusive or drops the overlap, clear both times: moving a span of 0 to 100 by 10 leaves
    // 0 to 10 and 100 to 110.
    const QRegion changed = band(before) | band(after) | (inside(before) ^ inside(after));
    return changed & canvas;
}

} // namespace pictarra::app
