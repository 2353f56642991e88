/*
 * Measures a line of text once in the constructor, then draws it with the same font and scale.
 */
#include "app/controls/annotation/annotation_text_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace pictarra::app {

AnnotationTextLayout::AnnotationTextLayout(QString text, const QString &family, int weight,
                                           double pixelSize)
    : m_text(std::move(text))
{
    // A size of 13.4 gives a 13-pixel font and a scale of about 1.03; 0.3 gives 1 pixel and a
    // scale of 0.3. Zero or less gives scale 0, hence an empty box and no drawing.
    const int whole = std::max(1, int(std::lround(pixelSize)));
    m_scale = pixelSize > 0 ? pixelSize / whole : 0;
    m_font.setFamily(family);
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setWeight(QFont::Weight(weight));
    m_font.setPixelSize(whole);
    const QFontMetricsF metrics(m_font);
    m_ascent = metrics.ascent();
    m_size = QSizeF(metrics.horizontalAdvance(m_text), metrics.height()) * m_scale;
}

void AnnotationTextLayout::draw(QPainter &painter, QPointF topLeft, const QColor &color) const
{
    if (m_scale <= 0 || m_text.isEmpty())
        return;
    painter.save();
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.translate(topLeft);
    if (m_scale != 1)
        painter.scale(m_scale, m_scale);
    painter.setFont(m_font);
    painter.setPen(color);
    // drawText takes the baseline, so the ascent, unscaled like the font, puts the line's top at
    // `topLeft`.
    painter.drawText(QPointF(0, m_ascent), m_text);
    painter.restore();
}

} // namespace pictarra::app
