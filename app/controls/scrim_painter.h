#pragma once

#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <optional>

class QPainter;

namespace pictarra::app {

// Dims the frozen picture outside the selection and rings the selection with a soft teal glow and
// a two-colour dashed outline; without a selection it dims everything evenly.
//
// Repainting a 4K cover on every pointer move must stay cheap: the glow is computed directly as
// the blurred ring's closed form in the thin bands along the edges only (never a blur of the whole
// canvas), and the work is limited to the painter's clip. A screen that repaints only
// `changedRegion` therefore touches a few hundred thousand pixels per move instead of 8 million.
class ScrimPainter
{
public:
    explicit ScrimPainter(std::optional<QRectF> rect = std::nullopt);

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const ScrimPainter &old) const { return old.m_rect != m_rect; }

    const std::optional<QRectF> &rect() const { return m_rect; }

    // The part of a canvas of `size` (logical, rounded outwards to whole pixels) whose pixels
    // differ between the scrim for `before` and the scrim for `after`.
    static QRegion changedRegion(const std::optional<QRectF> &before,
                                 const std::optional<QRectF> &after, QSizeF size);

    // How far from the rectangle's edges, inside and out, the glow and outlines reach.
    static constexpr double kReach = 22;

private:
    std::optional<QRectF> m_rect;
};

} // namespace pictarra::app
