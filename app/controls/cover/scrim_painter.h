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
// It is repainted on every pointer move while a selection is dragged on monitors up to 4K, so it
// never blurs the canvas: the glow (a stroke blurred with sigma 6) and the dimming are computed in
// closed form only in the thin bands along the selection's edges, everything else is a plain fill,
// and only the pixels the painter may change (its clip, a widget's dirty region) are touched. A
// screen that repaints just `changedRegion` when the selection changes touches a few hundred
// thousand pixels per move instead of 8 million (bench/annotation_scrim_bench.cpp).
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
