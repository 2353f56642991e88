/*
 * Paints a single icon glyph as a round button and forwards clicks to a callback. The callback
 * given at construction decides whether the button is enabled, can take focus and shows the hand
 * cursor. paintEvent() draws the ink and the glyph, while the focus ring is left to
 * paintOverhang().
 */
#include "app/controls/chrome/icon_button.h"

#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/vesper_style.h"

#include <QPainter>
#include <QPainterPath>

namespace pictarra::app {

IconButton::IconButton(const QString &icon, std::function<void()> onPressed, Options options,
                       QWidget *parent)
    : RippleButton(parent)
    , m_icon(icon)
    , m_options(std::move(options))
    , m_onPressed(std::move(onPressed))
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_Hover);
    // Tests the member, because the parameter has been moved from by now.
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
    // Qt sets this window attribute when the keyboard moves the focus, so a mouse click alone
    // brings up no ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        const QRectF circle(rect());
        paintFocusRing(painter, circle, circle.height() / 2, VesperPalette::of(this));
    }
}

void IconButton::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    // Looked up at each paint, so the icon follows a palette change.
    const QColor ink = colors.*m_options.color;
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.38);
    // Comes before the glyph so that the icon lies on top.
    paintInk(p, circle, ink);
    p.setPen(ink);
    p.setFont(materialIconFont(m_options.iconSize));
    p.drawText(QRectF(rect()), Qt::AlignCenter, materialIcon(m_icon));
}

} // namespace pictarra::app
