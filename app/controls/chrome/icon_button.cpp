#include "app/controls/chrome/icon_button.h"

#include "app/controls/chrome/ripple.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/vesper_style.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace pictarra::app {

IconButton::IconButton(const QString &icon, std::function<void()> onPressed, Options options,
                       QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_options(std::move(options))
    , m_onPressed(std::move(onPressed))
    , m_ripple(new Ripple(this))
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_Hover);
    setEnabled(bool(m_onPressed));
    setFocusPolicy(m_onPressed ? Qt::StrongFocus : Qt::NoFocus);
    if (m_onPressed)
        setCursor(Qt::PointingHandCursor);
    if (!m_options.tooltip.isEmpty()) {
        setToolTip(m_options.tooltip);
        setAccessibleName(m_options.tooltip);
    }
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

void IconButton::setIcon(const QString &icon)
{
    m_icon = icon;
    update();
}

void IconButton::paintOverhang(QPainter &painter) const
{
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        const QRectF circle(rect());
        paintFocusRing(painter, circle, circle.height() / 2, VesperPalette::of(this));
    }
}

void IconButton::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    const QColor ink = colors.*m_options.color;
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.38);
    if (isEnabled() && (underMouse() || isDown())) {
        QColor layer = ink;
        layer.setAlphaF(isDown() ? 0.12f : 0.08f);
        p.fillPath(circle, layer);
    }
    m_ripple->paint(p, circle, ink);
    p.setPen(ink);
    p.setFont(materialIconFont(m_options.iconSize));
    p.drawText(QRectF(rect()), Qt::AlignCenter, materialIcon(m_icon));
}

void IconButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_ripple->press(event->position());
    QAbstractButton::mousePressEvent(event);
}

void IconButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_ripple->release();
    QAbstractButton::mouseReleaseEvent(event);
}

void IconButton::keyPressEvent(QKeyEvent *event)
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

void IconButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    updateOverhang(this);
}

void IconButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    updateOverhang(this);
}

} // namespace pictarra::app
