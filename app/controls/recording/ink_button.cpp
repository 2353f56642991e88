#include "app/controls/recording/ink_button.h"

#include "app/controls/chrome/ripple.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/vesper_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace pictarra::app {

InkButton::InkButton(std::function<void()> onPressed, qreal radius, QWidget *parent)
    : QAbstractButton(parent)
    , m_onPressed(std::move(onPressed))
    , m_radius(radius)
    , m_ripple(new Ripple(this))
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
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
        paintFocusRing(painter, QRectF(rect()), radius(), VesperPalette::of(this));
}

void InkButton::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.38);
    paintBackground(p, colors);
    const QPainterPath path = shape();
    const QColor layerColor = ink(colors);
    if (isEnabled() && (underMouse() || isDown())) {
        QColor layer = layerColor;
        layer.setAlphaF(isDown() ? 0.12f : 0.08f);
        p.fillPath(path, layer);
    }
    m_ripple->paint(p, path, layerColor);
    paintFace(p, colors);
}

void InkButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_ripple->press(event->position());
    QAbstractButton::mousePressEvent(event);
}

void InkButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_ripple->release();
    QAbstractButton::mouseReleaseEvent(event);
}

void InkButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!event->isAutoRepeat()) {
            m_ripple->press(QRectF(rect()).center());
            m_ripple->release();
            click();
        }
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void InkButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    updateOverhang(this);
}

void InkButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    updateOverhang(this);
}

void drawIcon(QPainter &painter, const QRectF &box, const QString &icon, qreal size,
              const QColor &color)
{
    painter.setPen(color);
    painter.setFont(materialIconFont(size));
    painter.drawText(box, Qt::AlignCenter, materialIcon(icon));
}

} // namespace pictarra::app
