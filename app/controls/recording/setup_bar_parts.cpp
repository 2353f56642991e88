/*
 * Builds and paints two fixed-size bar controls on top of shared button classes. The toggle draws
 * its disc and icon from the value in its inputs, while the button measures its own text to fix
 * its width.
 */
#include "app/controls/recording/setup_bar_parts.h"

#include "app/theme/app_fonts.h"

#include <QPainter>

#include <cmath>

namespace pictarra::app {

SetupToggle::SetupToggle(Inputs inputs, QWidget *parent)
    : OptionToggle(std::move(inputs), -1, parent)
{
    setCheckable(true);
    setChecked(value());
    setFixedSize(40, 40);
    // Called here because a virtual call made by the base constructor would not reach this class's
    // override.
    showValue();
}

void SetupToggle::paintFace(QPainter &p, const VesperPalette &colors)
{
    if (value()) {
        // Selected: a faint accent disc under the icon.
        QColor fill = colors.accent;
        fill.setAlphaF(0.14f);
        p.fillPath(shape(), fill);
    }
    drawIcon(p, QRectF(rect()), icon(), 20, iconColor(colors));
}

RecordButton::RecordButton(std::function<void()> onPressed, QWidget *parent)
    : InkButton(std::move(onPressed), -1, parent)
{
    setText(QStringLiteral("Record"));
    setAccessibleName(text());
    setFont(urbanistFont(13, 700));
    setFixedHeight(36);
    // Comes after the text and font, since the hint measures both.
    setFixedWidth(sizeHint().width());
}

QSize RecordButton::sizeHint() const
{
    const qreal text = QFontMetricsF(font()).horizontalAdvance(this->text());
    // Left padding, icon, gap, text, right padding: text 43.2 wide gives 95.2, rounded up to 96 so
    // it isn't cut.
    return QSize(int(std::ceil(14 + 16 + 6 + text + 16)), 36);
}

void RecordButton::paintBackground(QPainter &p, const VesperPalette &)
{
    p.fillPath(shape(), QColor::fromRgba(vesper::red));
}

void RecordButton::paintFace(QPainter &p, const VesperPalette &)
{
    drawIcon(p, QRectF(14, 0, 16, height()), QStringLiteral("fiber_manual_record"), 16,
             Qt::white);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(QRectF(14 + 16 + 6, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

} // namespace pictarra::app
