/*
 * Draws a small heading and sizes the widget to it; measuring and painting share one font helper
 * and the same offsets, so the text fits its own size hint.
 */
#include "app/controls/toolbar/panel_label.h"

#include "app/theme/app_fonts.h"
#include "app/theme/vesper_palette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pictarra::app {

namespace {

constexpr qreal kLeft = 2;
constexpr qreal kBelow = 6;

QFont labelFont()
{
    return outfitFont(10, 600, 1.6);
}

} // namespace

PanelLabel::PanelLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize PanelLabel::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // Rounded up, since a fraction of a pixel dropped here would cut the text.
    return QSize(int(std::ceil(kLeft + metrics.horizontalAdvance(m_text))),
                 int(std::ceil(metrics.height() + kBelow)));
}

void PanelLabel::paintEvent(QPaintEvent *)
{
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(VesperPalette::of(this).accent);
    // drawText takes the baseline, so the ascent puts the line's top at 0.
    p.drawText(QPointF(kLeft, metrics.ascent()), m_text);
}

} // namespace pictarra::app
