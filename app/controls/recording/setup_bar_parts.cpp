#include "app/controls/recording/setup_bar_parts.h"

#include "app/theme/app_fonts.h"

#include <QPainter>

#include <cmath>

namespace pictarra::app {

SetupToggle::SetupToggle(Inputs inputs, QWidget *parent)
    : InkButton([this] {
        if (const std::function<void(bool)> changed = m_inputs.onChanged)
            changed(!m_inputs.value);
    },
                -1, parent)
    , m_inputs(std::move(inputs))
{
    setCheckable(true);
    setFixedSize(40, 40);
    // The value comes from the inputs only; a click reports, it does not flip by itself.
    setValue(m_inputs.value);
}

void SetupToggle::setValue(bool value)
{
    m_inputs.value = value;
    setChecked(value);
    const QString tip = value ? m_inputs.onTooltip : m_inputs.offTooltip;
    setToolTip(tip);
    setAccessibleName(tip);
    update();
}

QColor SetupToggle::ink(const VesperPalette &colors) const
{
    return m_inputs.value ? colors.accent : colors.textMuted;
}

void SetupToggle::paintFace(QPainter &p, const VesperPalette &colors)
{
    if (m_inputs.value) {
        // Selected: a faint accent disc under the icon.
        QColor fill = colors.accent;
        fill.setAlphaF(0.14f);
        p.fillPath(shape(), fill);
    }
    drawIcon(p, QRectF(rect()), m_inputs.value ? m_inputs.onIcon : m_inputs.offIcon, 20,
             ink(colors));
}

RecordButton::RecordButton(std::function<void()> onPressed, QWidget *parent)
    : InkButton(std::move(onPressed), -1, parent)
{
    setText(QStringLiteral("Record"));
    setAccessibleName(text());
    setFont(urbanistFont(13, 700));
    setFixedHeight(36);
    setFixedWidth(sizeHint().width());
}

QSize RecordButton::sizeHint() const
{
    const qreal text = QFontMetricsF(font()).horizontalAdvance(this->text());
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
