/*
 * Walks the frame's perimeter in steps of one period, maps each dash's start and end to points on
 * the edges and strokes all dashes in one go with a solid pen. The only state is the paused flag,
 * which picks the colour. The caller's painter settings are restored at the end.
 */
#include "app/controls/cover/dashed_outline_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>

namespace pictarra::app {

namespace {

constexpr double kWidth = 2;
constexpr double kDash = 8;
constexpr double kPeriod = 14; // a dash and a gap of 6
constexpr QRgb kRecording = 0xFF3FBCC9;
constexpr QRgb kPaused = 0xFFFFB454;

} // namespace

DashedOutlinePainter::DashedOutlinePainter(bool paused)
    : m_paused(paused)
{ }

void DashedOutlinePainter::paint(QPainter &painter, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    // Clockwise from the top-left corner; the distance along the contour at each corner.
    const std::array<QPointF, 5> corners { QPointF(0, 0), QPointF(w, 0), QPointF(w, h),
                                           QPointF(0, h), QPointF(0, 0) };
    // For 100 x 50 the corners lie at 0, 100, 150, 250 and 300.
    const std::array<double, 5> at { 0, w, w + h, 2 * w + h, 2 * (w + h) };
    const double length = at.back();
    auto pointAt = [&](double d, std::size_t edge) {
        const double span = at[edge + 1] - at[edge];
        // An edge of zero length answers its starting corner instead of dividing by zero.
        const double t = span > 0 ? (d - at[edge]) / span : 0;
        return corners[edge] + (corners[edge + 1] - corners[edge]) * t;
    };

    QPainterPath dashes;
    for (double d = 0; d < length; d += kPeriod) {
        // The last dash is cut at the starting corner: with a length of 300 it runs from 294 to
        // 300, not 302.
        const double end = std::min(d + kDash, length);
        std::size_t edge = 0;
        // A dash that starts exactly on a corner belongs to the next edge. The limit of 3 keeps
        // edge + 1 inside both arrays.
        while (edge < 3 && at[edge + 1] <= d)
            ++edge;
        dashes.moveTo(pointAt(d, edge));
        // A dash that passes a corner bends there: on 100 x 50 the one from 98 to 106 goes through
        // (100, 0) and ends at (100, 6).
        while (edge < 3 && at[edge + 1] < end) {
            dashes.lineTo(corners[edge + 1]);
            ++edge;
        }
        dashes.lineTo(pointAt(end, edge));
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Flat caps keep a dash at its 8 px; square ones would add a pixel at either end. Mitred joins
    // keep the bent dashes sharp.
    painter.setPen(QPen(QColor::fromRgba(m_paused ? kPaused : kRecording), kWidth, Qt::SolidLine,
                        Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(dashes);
    painter.restore();
}

} // namespace pictarra::app
