/*
 * Paints the parts of the scrim that vary from pixel to pixel: the glow with the dimming along the
 * selection's edges, and the dashed outline. Both rest on the same idea, that an axis-aligned
 * shape splits into one profile along x and one along y, so a pixel's value comes from products of
 * two numbers worked out beforehand. The results index 256-entry colour tables and go into
 * premultiplied images that are drawn unscaled. The bands are meant to go down first, with the
 * outline strips blended over them.
 */
#include "app/controls/cover/scrim_edge_painter.h"

#include "app/controls/annotation/annotation_painter.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace pictarra::app::scrim {

namespace {

// Length shared by the intervals [lo, hi] and [a, b]. Disjoint intervals give a negative
// difference, which is cut to 0.
double overlap(double lo, double hi, double a, double b)
{
    return std::max(0.0, std::min(hi, b) - std::max(lo, a));
}

// Share of a Gaussian of `sigma` centred at `c` that falls inside [lo, hi]: one axis of a
// blurred, axis-aligned box.
float blurredInterval(double c, double lo, double hi, double sigma)
{
    // Half of erfc((x - c) * k) is the share of the Gaussian beyond x, so the share beyond lo less
    // the share beyond hi is what lies between. Sigma must be above zero.
    const double k = 1 / (sigma * std::sqrt(2.0));
    return float(0.5 * (std::erfc((lo - c) * k) - std::erfc((hi - c) * k)));
}

int shadeIndex(float value)
{
    // Adding 0.5 before the cut rounds to the nearest step, so 0.5 becomes 128. The clamp keeps
    // rounding noise just below 0 or above 1 from indexing outside the tables.
    return std::clamp(int(value * 255.f + 0.5f), 0, 255);
}

// One axis of the edge bands, sampled per device pixel: how much of the pixel the selection
// covers, and the blurred outer and inner box of the glow's ring. Within [flatBegin, flatEnd) all
// three are 1, so nothing varies along this axis there.
struct BandAxis
{
    int begin = 0;
    std::vector<float> cover, outer, inner;
    int flatBegin = 0, flatEnd = 0;

    BandAxis(int first, int count, double lo, double hi, double half, double sigma, double reach)
        : begin(first)
        , cover(std::size_t(count))
        , outer(std::size_t(count))
        , inner(std::size_t(count))
    {
        const double innerLo = lo + half;
        const double innerHi = hi - half;
        const bool hasInner = innerHi > innerLo;
        const int end = first + count;
        // An empty range placed at the end, so that flat() is false for the whole axis unless a
        // flat stretch is found below.
        flatBegin = flatEnd = end;
        if (hasInner) {
            // A pixel is sampled at its centre, i + 0.5, and is flat when that centre lies at
            // least `reach` inside both inner edges. With lo = 100, hi = 300, half = 2.5 and reach
            // = 19, the inner box runs from 102.5 to 297.5, so the first flat centre is 121.5 and
            // the last 278.5: from = 121, to = 279.
            const int from = std::max(first, int(std::ceil(innerLo + reach - 0.5)));
            const int to = std::min(end, int(std::floor(innerHi - reach - 0.5)) + 1);
            if (to > from) {
                flatBegin = from;
                flatEnd = to;
            }
        }
        for (int i = 0; i < count; ++i) {
            const std::size_t at = std::size_t(i);
            if (flat(first + i)) {
                // The blur's remaining tail is rounded away here. Exact ones let paintEdgeBands
                // skip, fill or copy these pixels without a visible step.
                cover[at] = outer[at] = inner[at] = 1.f;
                continue;
            }
            const double c = first + i + 0.5;
            cover[at] = float(overlap(first + i, first + i + 1, lo, hi));
            outer[at] = blurredInterval(c, lo - half, hi + half, sigma);
            // A selection no wider than the ring's stroke has no hole, so the ring is the whole
            // outer box on this axis.
            inner[at] = hasInner ? blurredInterval(c, innerLo, innerHi, sigma) : 0.f;
        }
    }
    bool flat(int pixel) const { return pixel >= flatBegin && pixel < flatEnd; }
    // Index into the three profiles; the pixel must lie in the range the axis was built for, as
    // nothing checks it here.
    std::size_t at(int pixel) const { return std::size_t(pixel - begin); }
};

// Premultiplied pixels of the glow over the dimming, for a glow strength and a selection cover.
class BandShades
{
public:
    BandShades()
    {
        const QColor glow = colorWithAlpha(kGlow, kGlowAlpha);
        // Premultiplied up front because compose() adds the dimming's channels straight onto those
        // of the glow.
        const QRgb dim = qPremultiply(dimColor().rgba());
        m_dim = { float(qRed(dim)), float(qGreen(dim)), float(qBlue(dim)), float(qAlpha(dim)) };
        for (int i = 0; i < 256; ++i) {
            const int alpha = int(std::lround(glow.alpha() * i / 255.0));
            // This entry has to be set before the next line, since compose() reads m_glow at the
            // same index.
            m_glow[std::size_t(i)] =
                qPremultiply(qRgba(glow.red(), glow.green(), glow.blue(), alpha));
            m_outside[std::size_t(i)] = compose(i, 0.f);
        }
    }

    QRgb at(float glow, float cover) const
    {
        const int index = shadeIndex(glow);
        // The two ends come from tables: with no cover the dimming counts in full, and with full
        // cover only the glow is left.
        if (cover <= 0.f)
            return m_outside[std::size_t(index)];
        if (cover >= 1.f)
            return m_glow[std::size_t(index)];
        return compose(index, cover); // only the pixels the selection's edge cuts
    }

private:
    QRgb compose(int index, float cover) const
    {
        const QRgb g = m_glow[std::size_t(index)];
        // Source-over blending: the dimming shows through what the glow leaves open, scaled by the
        // share of the pixel outside the selection. With no glow and half cover, a dimming alpha
        // of 140 contributes 70.
        const float under = (1.f - qAlpha(g) / 255.f) * (1.f - cover);
        auto channel = [&](int glow, float dim) { return int(std::lround(glow + under * dim)); };
        return qRgba(channel(qRed(g), m_dim[0]), channel(qGreen(g), m_dim[1]),
                     channel(qBlue(g), m_dim[2]), channel(qAlpha(g), m_dim[3]));
    }

    std::array<float, 4> m_dim {};
    std::array<QRgb, 256> m_glow {};
    std::array<QRgb, 256> m_outside {};
};

// The outline's two passes (white at 0.85 under opaque teal, same dashes) composed into one
// premultiplied colour per coverage.
std::array<QRgb, 256> outlineShades()
{
    std::array<QRgb, 256> shades {};
    const QColor teal = QColor::fromRgba(kOutlineTeal);
    for (int k = 0; k < 256; ++k) {
        const double c = k / 255.0;
        // White is laid down at 0.85 * c, then teal at coverage c hides the share c of it. At half
        // coverage the alpha is 0.5 + 0.5 * 0.85 * 0.5 = 0.7125; at full coverage the white term
        // is 0 and pure teal remains.
        const double white = (1 - c) * kOutlineWhiteAlpha * c;
        auto channel = [&](int value) {
            return int(std::lround((value / 255.0 * c + white) * 255));
        };
        shades[std::size_t(k)] =
            qRgba(channel(teal.red()), channel(teal.green()), channel(teal.blue()), channel(255));
    }
    return shades;
}

// One axis-aligned edge's dashes as a strip of device pixels holding each pixel's exact share of
// the dashes' area: the same picture as stroking every dash, at a fraction of the cost.
void paintDashStrip(QPainter &painter, const QTransform &device, const std::vector<QLineF> &dashes,
                    const QRect &visible, const std::array<QRgb, 256> &shades)
{
    if (dashes.empty())
        return;
    // The first dash speaks for them all, as the dashes of one edge lie on one line. The transform
    // only scales and translates, so the direction is the same in device pixels.
    const bool horizontal = dashes.front().dy() == 0;
    auto along = [&](QPointF p) { return horizontal ? device.map(p).x() : device.map(p).y(); };
    const QPointF start = device.map(dashes.front().p1());
    const double across = horizontal ? start.y() : start.x();
    // The stroke's thickness runs across the edge, so a horizontal edge takes the vertical scale
    // and a vertical edge the horizontal one.
    const double half = kOutlineWidth / 2 * std::abs(horizontal ? device.m22() : device.m11());

    std::vector<std::pair<double, double>> spans;
    double first = std::numeric_limits<double>::max();
    double last = std::numeric_limits<double>::lowest();
    for (const QLineF &dash : dashes) {
        const double p = along(dash.p1());
        const double q = along(dash.p2());
        // The bottom and left edges are walked backwards, so the ends of a dash can arrive in
        // descending order.
        spans.emplace_back(std::min(p, q), std::max(p, q));
        first = std::min(first, spans.back().first);
        last = std::max(last, spans.back().second);
    }
    // QRect built from two points includes both, hence the - 1: a run from 10.2 to 14 covers
    // pixels 10 to 13.
    const QPoint alongRange(int(std::floor(first)), int(std::ceil(last)) - 1);
    const QPoint acrossRange(int(std::floor(across - half)), int(std::ceil(across + half)) - 1);
    const QRect strip = horizontal
        ? QRect(QPoint(alongRange.x(), acrossRange.x()), QPoint(alongRange.y(), acrossRange.y()))
        : QRect(QPoint(acrossRange.x(), alongRange.x()), QPoint(acrossRange.y(), alongRange.y()));
    const QRect area = strip & visible;
    if (area.isEmpty())
        return;

    const int alongFrom = horizontal ? area.left() : area.top();
    const int alongCount = horizontal ? area.width() : area.height();
    const int acrossFrom = horizontal ? area.top() : area.left();
    const int acrossCount = horizontal ? area.height() : area.width();
    // Starts at zero and adds up, because at a small scale one pixel can hold parts of several
    // dashes.
    std::vector<float> alongCover(static_cast<std::size_t>(alongCount), 0.f);
    for (const auto &[a, b] : spans) {
        const int from = std::max(alongFrom, int(std::floor(a)));
        const int to = std::min(alongFrom + alongCount, int(std::ceil(b)));
        for (int i = from; i < to; ++i)
            alongCover[std::size_t(i - alongFrom)] += float(overlap(i, i + 1, a, b));
    }
    std::vector<float> acrossCover(static_cast<std::size_t>(acrossCount));
    for (int j = 0; j < acrossCount; ++j) {
        const int pixel = acrossFrom + j;
        // A 1.5 px line centred on 100 spans 99.25 to 100.75, so pixels 99 and 100 get 0.75 each.
        acrossCover[std::size_t(j)] =
            float(overlap(pixel, pixel + 1, across - half, across + half));
    }

    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < area.height(); ++row) {
        auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int col = 0; col < area.width(); ++col) {
            // Each dash is a rectangle, so the covered area of a pixel is its share along the edge
            // times its share across it.
            const float c = horizontal
                ? alongCover[std::size_t(col)] * acrossCover[std::size_t(row)]
                : alongCover[std::size_t(row)] * acrossCover[std::size_t(col)];
            pixels[col] = shades[std::size_t(shadeIndex(c))];
        }
    }
    painter.drawImage(area.topLeft(), image);
}

} // namespace

QColor dimColor()
{
    return colorWithAlpha(kDim, kDimAlpha);
}

std::array<std::vector<QLineF>, 4> outlineDashes(const QRectF &rect, const QRectF &visible)
{
    const std::array<QLineF, 4> edges { QLineF(rect.topLeft(), rect.topRight()),
                                        QLineF(rect.topRight(), rect.bottomRight()),
                                        QLineF(rect.bottomRight(), rect.bottomLeft()),
                                        QLineF(rect.bottomLeft(), rect.topLeft()) };
    std::array<std::vector<QLineF>, 4> dashes;
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const QLineF &edge = edges[e];
        const double length = edge.length();
        // Dividing by a zero length would spoil the step. The edge's list stays empty, which
        // paintDashStrip accepts.
        if (length == 0)
            continue;
        const QPointF step = (edge.p2() - edge.p1()) / length;
        // The pattern restarts at every corner. An edge 18 long gets dashes at 0 to 4, 8 to 12 and
        // a cut one at 16 to 18.
        for (double d = 0; d < length; d += 2 * kDash) {
            const QLineF dash(edge.p1() + step * d, edge.p1() + step * std::min(d + kDash, length));
            // A dash's own box has no width or height, and QRectF::intersects rejects such a box.
            // Growing it by 2 gives it an area and also takes in the stroke's half width.
            if (visible.intersects(
                    QRectF(dash.p1(), dash.p2()).normalized().adjusted(-2, -2, 2, 2)))
                dashes[e].push_back(dash);
        }
    }
    return dashes;
}

// The glow is the ring stroked along the edge, blurred: the blurred outer box minus the blurred
// inner box, each the product of two one-dimensional profiles; the dimming is the share of each
// pixel outside the selection. Only the four bands along the edges are computed (the quiet inside
// is skipped); along the straight stretches nothing varies along the edge, so those pixels are
// filled or copied rather than computed.
QRect paintEdgeBands(QPainter &painter, const QTransform &device, const QRectF &rect,
                     const QRect &visible)
{
    const QRectF box = device.mapRect(rect);
    const double sigmaX = kGlowSigma * std::abs(device.m11());
    const double sigmaY = kGlowSigma * std::abs(device.m22());
    const double halfX = kGlowWidth / 2 * std::abs(device.m11());
    const double halfY = kGlowWidth / 2 * std::abs(device.m22());
    // Beyond three sigmas a Gaussian has only about 0.1% left on each side, and one more pixel is
    // added as margin. At scale 1 this is 19, which with the half stroke of 2.5 makes 21.5, just
    // within ScrimPainter::kReach; a wider glow needs that constant raised too.
    const double reachX = std::ceil(3 * sigmaX) + 1;
    const double reachY = std::ceil(3 * sigmaY) + 1;
    const QRect reach =
        box.adjusted(-halfX - reachX, -halfY - reachY, halfX + reachX, halfY + reachY)
            .toAlignedRect();
    const QRect whole = reach & visible;
    // The unclipped rectangle is returned even when nothing was drawn, because the caller
    // subtracts it from the area it fills with plain dimming.
    if (whole.isEmpty())
        return reach;

    const BandAxis x(whole.left(), whole.width(), box.left(), box.right(), halfX, sigmaX, reachX);
    const BandAxis y(whole.top(), whole.height(), box.top(), box.bottom(), halfY, sigmaY, reachY);
    QRegion bands(whole);
    // Where both axes are flat the glow is 1 - 1 = 0 and the cover is 1, so the pixels would be
    // fully transparent. One flat axis is not enough: the middle of the top edge is flat along x
    // and still glows.
    if (x.flatEnd > x.flatBegin && y.flatEnd > y.flatBegin)
        bands -= QRect(QPoint(x.flatBegin, y.flatBegin), QPoint(x.flatEnd - 1, y.flatEnd - 1));

    const BandShades shades;
    for (const QRect &tile : bands) {
        QImage image(tile.size(), QImage::Format_ARGB32_Premultiplied);
        const int left = tile.left();
        const int end = tile.right() + 1;
        // The flat range belongs to the whole axis and is cut to this tile here. Clamping the end
        // against flatFrom keeps left <= flatFrom <= flatTo <= end, also when the range is empty
        // or misses the tile.
        const int flatFrom = std::clamp(x.flatBegin, left, end);
        const int flatTo = std::clamp(x.flatEnd, flatFrom, end);
        const QRgb *flatRow = nullptr; // every row level with the flat stretch looks the same
        for (int row = tile.top(); row <= tile.bottom(); ++row) {
            auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(row - tile.top()));
            // The pointer refers to a row of this tile's own image, so it starts again as null for
            // the next tile, whose columns may differ.
            if (y.flat(row) && flatRow) {
                std::copy_n(flatRow, tile.width(), pixels);
                continue;
            }
            const std::size_t r = y.at(row);
            const float oy = y.outer[r], iy = y.inner[r], cy = y.cover[r];
            auto compute = [&](int from, int to) {
                for (int col = from; col < to; ++col) {
                    const std::size_t c = x.at(col);
                    // Outer box minus inner box, each as its x profile times its y profile, gives
                    // the blurred ring; the cover multiplies in the same way.
                    pixels[col - left] =
                        shades.at(x.outer[c] * oy - x.inner[c] * iy, x.cover[c] * cy);
                }
            };
            compute(left, flatFrom);
            // All x profiles are 1 in this stretch, so the formula above shrinks to the row's own
            // values and one colour serves every pixel.
            std::fill(pixels + (flatFrom - left), pixels + (flatTo - left), shades.at(oy - iy, cy));
            compute(flatTo, end);
            if (y.flat(row))
                flatRow = pixels;
        }
        painter.drawImage(tile.topLeft(), image);
    }
    return reach;
}

void paintOutlineStrips(QPainter &painter, const QTransform &device, const QRectF &rect,
                        const QRect &visible)
{
    // Dashes are laid out in logical units, so the visible device rectangle is mapped back for the
    // culling; the transform must be invertible.
    const auto dashes = outlineDashes(rect, device.inverted().mapRect(QRectF(visible)));
    const std::array<QRgb, 256> shades = outlineShades();
    for (const std::vector<QLineF> &edge : dashes)
        paintDashStrip(painter, device, edge, visible, shades);
}

} // namespace pictarra::app::scrim
