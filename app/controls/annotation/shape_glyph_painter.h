#pragma once

#include "app/models/annotation.h"

#include <QSizeF>

class QPainter;

namespace pictarra::app {

// The small picture of a shape on the toolbar's buttons: the shape itself, drawn by the annotation
// painter across the canvas with a thin line.
class ShapeGlyphPainter
{
public:
    ShapeGlyphPainter(ShapeKind kind, ShapeFill fill, QRgb color);

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const ShapeGlyphPainter &old) const
    {
        return old.m_kind != m_kind || old.m_fill != m_fill || old.m_color != m_color;
    }

    ShapeKind kind() const { return m_kind; }
    ShapeFill fill() const { return m_fill; }
    QRgb color() const { return m_color; }

private:
    ShapeKind m_kind;
    ShapeFill m_fill;
    QRgb m_color;
};

} // namespace pictarra::app
