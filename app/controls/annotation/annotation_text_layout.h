#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace pictarra::app {

// One line of text, left to right, without a width limit, at a fractional pixel size. Fonts only
// take whole pixel sizes, so the text is laid out at the nearest whole size and scaled by the
// remainder; the measured box and the drawn glyphs scale together. The painter and the eraser's
// hit test both measure through this, so what is hit is what is drawn.
class AnnotationTextLayout
{
public:
    AnnotationTextLayout(QString text, const QString &family, int weight, double pixelSize);

    // Width and height of the laid-out line in logical pixels.
    QSizeF size() const { return m_size; }
    void draw(QPainter &painter, QPointF topLeft, const QColor &color) const;

private:
    QString m_text;
    QFont m_font;
    double m_scale = 1;
    double m_ascent = 0;
    QSizeF m_size;
};

} // namespace pictarra::app
