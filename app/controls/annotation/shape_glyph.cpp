/*
 * Shows a shape glyph as a fixed-size widget, and offers the same drawing through a static
 * function that paintEvent uses as well.
 */
#include "app/controls/annotation/shape_glyph.h"

#include "app/controls/annotation/shape_glyph_painter.h"
#include "app/theme/vesper_palette.h"

#include <QPainter>

namespace pictarra::app {

ShapeGlyph::ShapeGlyph(ShapeKind kind, ShapeFill fill, int size, std::optional<QColor> color,
                       QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_fill(fill)
    , m_size(size)
    , m_color(color)
{
    setFixedSize(size, size);
}

void ShapeGlyph::paint(QPainter &painter, const QRectF &box, ShapeKind kind, ShapeFill fill,
                       const QColor &color)
{
    painter.save();
    // ShapeGlyphPainter only gets a size and draws from (0, 0), so the origin is moved to the
    // box's corner and restored afterwards.
    painter.translate(box.topLeft());
    ShapeGlyphPainter(kind, fill, color.rgba()).paint(painter, box.size());
    painter.restore();
}

void ShapeGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(0, 0, m_size, m_size), m_kind, m_fill,
          m_color.value_or(VesperPalette::of(this).text));
}

} // namespace pictarra::app
