/*
 * Gives the settings window its three kinds of row, each of which reacts over its whole area and
 * not just on its small control. OptionRadio and ChevronRow are buttons themselves and add Enter
 * as a key that clicks. SwitchRow is a plain widget that passes a click on to the switch it holds,
 * whose toggled signal then reaches the owner's callback. Setting a SwitchRow from code skips that
 * callback.
 */
#include "app/screens/windows/settings_rows.h"

#include "app/controls/chrome/styled_text.h"
#include "app/controls/chrome/toggle_switch.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/vesper_palette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace pictarra::app {

namespace {

constexpr int kRowHeight = 44;

// Auto-repeat is left out so that holding the key down gives a single click.
bool isEnter(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat();
}

} // namespace

OptionRadio::OptionRadio(const QString &title, QWidget *parent)
    : QRadioButton(title, parent)
{
    setFont(urbanistFont(13));
    setMinimumHeight(kRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// QRadioButton by default reacts only on its indicator and label; the full rectangle makes the
// empty space at the right count as well.
bool OptionRadio::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void OptionRadio::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event)) {
        // Enter on the row already chosen is used up without a click, so no clicked signal goes
        // out for a choice that stays the same.
        if (!isChecked())
            click();
        return;
    }
    QRadioButton::keyPressEvent(event);
}

SwitchRow::SwitchRow(const QString &title, bool on, std::function<void(bool)> onChange,
                     QWidget *parent)
    : QWidget(parent)
    , m_switch(new ToggleSwitch)
{
    setMinimumHeight(kRowHeight);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new StyledText(title, { .font = urbanistFont(14), .elide = true }), 1,
                   Qt::AlignVCenter);
    // Set before the connection below, so the starting value is not reported as a change.
    m_switch->setChecked(on);
    m_switch->setObjectName(QStringLiteral("switch"));
    m_switch->setAccessibleName(title);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    connect(m_switch, &QAbstractButton::toggled, this, [onChange](bool checked) {
        if (onChange)
            onChange(checked);
    });
}

void SwitchRow::setOn(bool on)
{
    // Holds back toggled, so the owner can bring the row in line with its own state without
    // getting it back through `onChange`.
    const QSignalBlocker quiet(m_switch);
    m_switch->setChecked(on);
}

void SwitchRow::mousePressEvent(QMouseEvent *event)
{
    // Taken, so that the release comes back here.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void SwitchRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row and let go there leaves the switch as it was.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_switch->click();
}

ChevronRow::ChevronRow(const QString &text, std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setFont(urbanistFont(14));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [fn = std::move(onPressed)] {
        if (fn)
            fn();
    });
}

QSize ChevronRow::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 48, kRowHeight + 4);
}

QSize ChevronRow::minimumSizeHint() const
{
    return QSize(96, kRowHeight + 4);
}

void ChevronRow::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        QColor layer = colors.text;
        layer.setAlphaF(isDown() ? 0.08f : 0.05f);
        p.setPen(Qt::NoPen);
        p.setBrush(layer);
        p.drawRoundedRect(shape, 12, 12);
    }
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(colors.accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(shape, 12, 12);
    }
    const QRectF chevron(width() - 12 - 20, (height() - 20) / 2.0, 20, 20);
    const QFontMetricsF metrics(font());
    // Room is left for the 12-pixel margin and a 12-pixel gap before the chevron: at width 300 the
    // chevron starts at 268, so the text gets 244 pixels, from 12 to 256.
    const QString shown = metrics.elidedText(text(), Qt::ElideMiddle, chevron.left() - 12 - 12);
    p.setPen(colors.text);
    p.setFont(font());
    p.drawText(QRectF(12, 0, chevron.left() - 24, height()), Qt::AlignVCenter | Qt::AlignLeft,
               shown);
    p.setPen(colors.textMuted);
    p.setFont(materialIconFont(20));
    p.drawText(chevron, Qt::AlignCenter, materialIcon(u"chevron_right"));
}

void ChevronRow::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace pictarra::app
