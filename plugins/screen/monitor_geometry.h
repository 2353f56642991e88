#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <cmath>

namespace pictarra::plugins {

// One monitor: its rectangle in physical pixels of the virtual desktop and its scale (the
// device-pixel ratio this program draws at there).
//
// Logical coordinates are those of a window that covers exactly this monitor with its top-left
// corner at (0, 0): physical coordinates minus the monitor's top-left corner, divided by the
// scale. Physical coordinates are those of the virtual desktop (a frozen image of the monitor
// starts at physicalRect().topLeft()).
class MonitorGeometry
{
public:
    MonitorGeometry() = default;
    // A scale that is not a positive number counts as 1.
    MonitorGeometry(const QRect &physicalRect, double scale)
        : m_physical(physicalRect)
        , m_scale(std::isfinite(scale) && scale > 0 ? scale : 1.0)
    { }

    QRect physicalRect() const { return m_physical; }
    double scale() const { return m_scale; }
    QSizeF logicalSize() const { return QSizeF(m_physical.size()) / m_scale; }

    QPointF toLogical(const QPointF &physical) const
    {
        return (physical - QPointF(m_physical.topLeft())) / m_scale;
    }
    QRectF toLogical(const QRectF &physical) const
    {
        return QRectF(toLogical(physical.topLeft()), physical.size() / m_scale);
    }
    QPointF toPhysical(const QPointF &logical) const
    {
        return logical * m_scale + QPointF(m_physical.topLeft());
    }
    QRectF toPhysical(const QRectF &logical) const
    {
        return QRectF(toPhysical(logical.topLeft()), logical.size() * m_scale);
    }

    friend bool operator==(const MonitorGeometry &, const MonitorGeometry &) = default;

private:
    QRect m_physical;
    double m_scale = 1.0;
};

} // namespace pictarra::plugins
