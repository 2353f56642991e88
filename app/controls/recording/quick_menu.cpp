/*
 * A click builds a fresh menu from the value list and hands the chosen row back as its value. The
 * face draws the label given to setLabel, so a choice shows only once the owner sets the new
 * label. The width hint and the painting share one set of measures and have to change together.
 */
#include "app/controls/recording/quick_menu.h"

#include "app/controls/recording/option_menu.h"
#include "app/theme/app_fonts.h"

#include <QPainter>

#include <cmath>

namespace pictarra::app {

namespace {

constexpr qreal kIconSize = 18;
constexpr qreal kLabelSize = 13;
constexpr int kPadding = 10;
constexpr int kGap = 6;
constexpr int kHeight = 40;

} // namespace

QuickMenu::QuickMenu(Inputs inputs, QWidget *parent)
    : InkButton([this] { openMenu(); }, 10, parent)
    , m_inputs(std::move(inputs))
{
    setFont(urbanistFont(kLabelSize, 600));
    setToolTip(m_inputs.tooltip);
    setAccessibleName(m_inputs.tooltip);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QuickMenu::setLabel(const QString &label)
{
    if (label == m_inputs.label)
        return;
    m_inputs.label = label;
    updateGeometry();
    update();
}

QSize QuickMenu::sizeHint() const
{
    const qreal text = QFontMetricsF(font()).horizontalAdvance(m_inputs.label);
    const qreal icon = m_inputs.icon.isEmpty() ? 0 : kIconSize + kGap;
    // With no icon and a 50-wide label this is 10 + 0 + 50 + 2 + 18 + 10 - 4 = 86; paintFace then
    // puts the arrow at 62 and has exactly 50 left for the text.
    return QSize(int(std::ceil(kPadding + icon + text + 2 + kIconSize + kPadding - 4)), kHeight);
}

void QuickMenu::openMenu()
{
    QStringList labels;
    // The current row is found by comparing labels: -1 is passed when no value's label matches,
    // and among equal labels the last one wins.
    int current = -1;
    for (int i = 0; i < m_inputs.values.size(); ++i) {
        const int value = m_inputs.values[i];
        labels << (m_inputs.labelFor ? m_inputs.labelFor(value) : QString::number(value));
        if (labels.back() == m_inputs.label)
            current = i;
    }
    // The callback holds its own copies, so it does not depend on this button still existing when
    // a row is chosen.
    auto *menu = new OptionMenu(
        labels, current,
        [values = m_inputs.values, onChosen = m_inputs.onChosen](int index) {
            if (onChosen)
                onChosen(values[index]);
        },
        { .font = urbanistFont(kLabelSize, 500) }, this);
    m_menu = menu;
    menu->popUp();
}

void QuickMenu::paintFace(QPainter &p, const VesperPalette &colors)
{
    qreal x = kPadding;
    const qreal h = height();
    if (!m_inputs.icon.isEmpty()) {
        drawIcon(p, QRectF(x, 0, kIconSize, h), m_inputs.icon, kIconSize, colors.accent);
        x += kIconSize + kGap;
    }
    const qreal arrowLeft = width() - kPadding + 4 - kIconSize;
    p.setPen(colors.text);
    p.setFont(font());
    p.drawText(QRectF(x, 0, arrowLeft - x - 2, h), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(font()).elidedText(m_inputs.label, Qt::ElideRight,
                                                arrowLeft - x - 2));
    drawIcon(p, QRectF(arrowLeft, 0, kIconSize, h), QStringLiteral("arrow_drop_down"), kIconSize,
             colors.textMuted);
}

} // namespace pictarra::app
