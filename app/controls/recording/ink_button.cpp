/*
 * Gives buttons a shared click path and paint order. A click runs the stored callback, and
 * paintEvent() lays down background, ink and face in that order, with subclasses filling in the
 * parts.
 */
#include "app/controls/recording/ink_button.h"

#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/vesper_style.h"

#include <QPainter>

namespace pictarra::app {

InkButton::InkButton(std::function<void()> onPressed, qreal radius, QWidget *parent)
    : RippleButton(parent)
    , m_onPressed(std::move(onPressed))
    , m_radius(radius)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the action may replace the control that holds it.
        if (const std::function<void()> call = m_onPressed)
            call();
    });
}

qreal InkButton::radius() const
{
    // Half the shorter side is the most a corner can take: a 100 x 36 button gets 18 for a radius
    // of -1 and also for 24, but keeps 10.
    const qreal half = qMin(width(), height()) / 2.0;
    return m_radius < 0 ? half : qMin(m_radius, half);
}

QPainterPath InkButton::shape() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius(), radius());
    return path;
}

void InkButton::paintOverhang(QPainter &painter) const
{
    // Qt sets this window attribute when the focus moves by keyboard, so focus gained by a click
    // draws no ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
        paintFocusRing(painter, QRectF(rect()), radius(), VesperPalette::of(this));
}

void InkButton::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so it fades background, ink and face alike.
    if (!isEnabled())
        p.setOpacity(0.38);
    paintBackground(p, colors);
    const QPainterPath path = shape();
    paintInk(p, path, ink(colors));
    paintFace(p, colors);
}

void drawIcon(QPainter &painter, const QRectF &box, const QString &icon, qreal size,
              const QColor &color)
{
    // The painter's pen and font stay changed after the call.
    painter.setPen(color);
    painter.setFont(materialIconFont(size));
    painter.drawText(box, Qt::AlignCenter, materialIcon(icon));
}

} // namespace pictarra::app
