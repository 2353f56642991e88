/*
 * Implements a pill-shaped button with an icon, a label or both, filled with the accent gradient
 * or drawn as blurred glass. The button paints its face itself, but its glow and focus ring lie
 * outside its rectangle, so its host paints them through paintOverhang and has to be told of
 * changes with updateOverhang. Mouse and key handlers drive the ripple, while every activation
 * ends in the clicked signal, which runs the callback given at construction. sizeHint and
 * paintEvent measure with the same font, icon size and gap, and must stay in step.
 */
#include "app/controls/chrome/pill_button.h"

#include "app/controls/chrome/ripple.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/shadow_painter.h"
#include "app/theme/vesper_palette.h"
#include "app/theme/vesper_style.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictarra::app {

namespace {

constexpr qreal kGap = 8;
constexpr qreal kGlassBlur = 6;
constexpr qreal kHoverLayer = 0.08;
constexpr qreal kFocusRingReach = 4;

QPainterPath stadium(const QRectF &rect)
{
    QPainterPath path;
    // Half the shorter side makes the ends full half circles: a 120 by 40 rectangle gets a radius
    // of 20.
    const qreal radius = qMin(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

PillButton::PillButton(const QString &label, std::function<void()> onPressed, Options options,
                       QWidget *parent)
    : QAbstractButton(parent)
    , m_options(std::move(options))
    , m_onPressed(std::move(onPressed))
    , m_ripple(new Ripple(this))
    , m_blur(kGlassBlur)
{
    setText(label);
    setFont(labelFont());
    setAttribute(Qt::WA_Hover);
    // Tests the member, as the parameter has been moved from. A button without a callback is
    // disabled and takes no focus.
    setEnabled(bool(m_onPressed));
    setFocusPolicy(m_onPressed ? Qt::StrongFocus : Qt::NoFocus);
    if (m_onPressed)
        setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

QFont PillButton::labelFont() const
{
    return urbanistFont(m_options.compact ? 13 : 15, 600, 0.2);
}

qreal PillButton::iconSize() const
{
    return m_options.compact ? 15 : 18;
}

QColor PillButton::contentColor() const
{
    return m_options.glass ? VesperPalette::of(this).text : QColor::fromRgba(vesper::onGradient);
}

QSize PillButton::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    const qreal padX = m_options.compact ? 16 : 28;
    const qreal padY = m_options.compact ? 8 : 15;
    const bool hasIcon = !m_options.icon.isEmpty();
    qreal width = metrics.horizontalAdvance(text());
    if (hasIcon)
        width += iconSize() + (text().isEmpty() ? 0 : kGap);
    const qreal height = qMax(metrics.height(), hasIcon ? iconSize() : 0.0);
    // Rounded up so that fractional text widths are not cut off. A compact button with only an
    // icon is 15 + 2 * 16 = 47 wide.
    return QSize(int(std::ceil(width + 2 * padX)), int(std::ceil(height + 2 * padY)));
}

bool PillButton::showsFocusRing() const
{
    // Qt sets this attribute on the window when focus moves by keyboard, so a mouse click alone
    // does not bring up the ring.
    return hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

qreal PillButton::overhangReach() const
{
    // Has to cover all that paintOverhang draws, since updateOverhang repaints no further than
    // this; glass has no glow, only the ring.
    return m_options.glass ? kFocusRingReach : qMax(kFocusRingReach, shadowReach(accentGlow()));
}

void PillButton::paintOverhang(QPainter &painter) const
{
    const QRectF shape(rect());
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_options.glass)
        paintBoxShadow(painter, shape, shape.height() / 2, accentGlow());
    if (showsFocusRing())
        paintFocusRing(painter, shape, shape.height() / 2, VesperPalette::of(this));
}

bool PillButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // These events change where the glow and ring appear, or whether they do, and those pixels
        // belong to the host.
        updateOverhang(this);
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void PillButton::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    const QRectF bounds(rect());
    const QPainterPath shape = stadium(bounds);
    const QColor content = contentColor();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (m_options.glass) {
        // When the blur paints nothing, the plain translucent fill stands in for it.
        if (!m_blur.paint(p, this, shape, colors.faintFill))
            p.fillPath(shape, colors.faintFill);
        p.setPen(QPen(colors.outline, 1));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so insetting by half its width of 1 keeps the whole
        // outline inside the button.
        p.drawPath(stadium(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));
        p.setPen(Qt::NoPen);
    } else {
        p.setBrush(accentGradient(bounds));
        p.drawPath(shape);
    }
    if (isEnabled() && underMouse() && !isDown()) {
        QColor hover = content;
        hover.setAlphaF(float(kHoverLayer));
        p.setBrush(hover);
        p.drawPath(shape);
    }
    m_ripple->paint(p, shape, content);

    // Icon, gap, label: centred as one line.
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const bool hasIcon = !m_options.icon.isEmpty();
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal contentWidth =
        textWidth + (hasIcon ? iconSize() + (text().isEmpty() ? 0 : kGap) : 0);
    qreal x = bounds.center().x() - contentWidth / 2;
    const qreal midY = bounds.center().y();
    p.setPen(content);
    if (hasIcon) {
        p.setFont(materialIconFont(iconSize()));
        const QRectF iconBox(x, midY - iconSize() / 2, iconSize(), iconSize());
        p.drawText(iconBox, Qt::AlignCenter, materialIcon(m_options.icon));
        x += iconSize() + kGap;
    }
    p.setFont(font);
    // Centres the text's ascent and descent on midY: with 14 and 4 the baseline is 5 below, and
    // the text spans 9 either way.
    const qreal baseline = midY + (metrics.ascent() - metrics.descent()) / 2;
    p.drawText(QPointF(x, baseline), text());
}

void PillButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_ripple->press(event->position());
    QAbstractButton::mousePressEvent(event);
}

void PillButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Let go before the base class handles the release, because that call can emit clicked and run
    // the callback.
    if (event->button() == Qt::LeftButton)
        m_ripple->release();
    QAbstractButton::mouseReleaseEvent(event);
}

void PillButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (!event->isAutoRepeat() &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        m_ripple->press(QRectF(rect()).center());
    }
    // Return and Enter click at once on the press, whereas Space goes to the base class, which
    // clicks on release. Repeats are accepted without clicking, so holding the key acts once.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PillButton::keyReleaseEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (!event->isAutoRepeat() &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        m_ripple->release();
    }
    QAbstractButton::keyReleaseEvent(event);
}

void PillButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // The focus change repaints the button itself, but the ring around it is the host's to paint.
    updateOverhang(this);
}

void PillButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    updateOverhang(this);
}

} // namespace pictarra::app
