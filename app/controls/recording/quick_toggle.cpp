/*
 * Draws the toggle as an icon plus its caption, sized for the longer of the two captions.
 * OptionToggle holds the value and handles the click; only the look and the size are added here,
 * and the size hint and the painting use the same measures.
 */
#include "app/controls/recording/quick_toggle.h"

#include "app/theme/app_fonts.h"

#include <QPainter>

#include <cmath>

namespace pictarra::app {

namespace {

constexpr qreal kIconSize = 18;
constexpr int kPadding = 12;
constexpr int kGap = 8;
constexpr int kHeight = 40;

} // namespace

QuickToggle::QuickToggle(Inputs inputs, QWidget *parent)
    : OptionToggle(std::move(inputs), -1, parent)
{
    setFont(urbanistFont(13, 600));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QuickToggle::sizeHint() const
{
    // As wide as the wider of the two captions, so the row does not jump when it flips.
    const QFontMetricsF metrics(font());
    const qreal text = std::max(metrics.horizontalAdvance(label() + QStringLiteral(": on")),
                                metrics.horizontalAdvance(label() + QStringLiteral(": off")));
    // The fixed parts add up to 12 + 18 + 8 + 12 = 50, so a 120-wide caption gives 170; paintFace
    // then has 170 - 38 - 12 + 4 = 124 for it, 4 to spare.
    return QSize(int(std::ceil(kPadding + kIconSize + kGap + text + kPadding)), kHeight);
}

QColor QuickToggle::ink(const VesperPalette &colors) const
{
    return value() ? colors.text : colors.textMuted;
}

void QuickToggle::paintFace(QPainter &p, const VesperPalette &colors)
{
    const qreal h = height();
    drawIcon(p, QRectF(kPadding, 0, kIconSize, h), icon(), kIconSize, iconColor(colors));
    p.setPen(ink(colors));
    p.setFont(font());
    const qreal x = kPadding + kIconSize + kGap;
    p.drawText(QRectF(x, 0, width() - x - kPadding + 4, h), Qt::AlignVCenter | Qt::AlignLeft,
               caption());
}

} // namespace pictarra::app
