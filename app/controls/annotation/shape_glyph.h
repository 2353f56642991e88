#pragma once

#include "app/models/annotation.h"

#include <QColor>
#include <QWidget>
#include <optional>

namespace pictarra::app {

// The small picture of a shape of a given kind and fill: a square of `size` painted by
// ShapeGlyphPainter, in `color` or, without one, the palette's text colour.
class ShapeGlyph : public QWidget
{
    Q_OBJECT
public:
    ShapeGlyph(ShapeKind kind, ShapeFill fill, int size, std::optional<QColor> color = {},
               QWidget *parent = nullptr);

    ShapeKind kind() const { return m_kind; }
    ShapeFill fill() const { return m_fill; }
    QSize sizeHint() const override { return QSize(m_size, m_size); }

    // Paints the glyph into the square `box`, as the toolbar's buttons do with their icon colour.
    static void paint(QPainter &painter, const QRectF &box, ShapeKind kind, ShapeFill fill,
                      const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ShapeKind m_kind;
    ShapeFill m_fill;
    int m_size;
    std::optional<QColor> m_color;
};

} // namespace pictarra::app
