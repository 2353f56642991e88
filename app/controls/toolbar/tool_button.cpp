/*
 * Implements the common button of the toolbar and its panels: subclasses set a face (icon, active,
 * danger), a tooltip and an action, and painting derives everything from that state. inkColor
 * picks one colour for both the icon and the hover and press overlay. Four icon kinds are painted
 * directly, while the spinner is a child widget that setFace creates and shows. Tooltips run on
 * the button's own timer, which event starts and stops.
 */
#include "app/controls/toolbar/tool_button.h"

#include "app/controls/chrome/progress_ring.h"
#include "app/controls/annotation/shape_glyph.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/vesper_style.h"

#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace pictarra::app {

namespace {

constexpr qreal kDisabledAlpha = 0.35;
constexpr qreal kColorDisc = 18;
constexpr qreal kColorDiscRing = 2;
constexpr qreal kLineSampleLength = 20;
constexpr int kSpinnerSize = 16;

QPainterPath roundedShape(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

QColor colorDiscRing(const VesperPalette &colors)
{
    return colors.isLight ? colors.text : QColor(Qt::white);
}

void paintColorDisc(QPainter &painter, const QRectF &box, qreal diameter, const QColor &fill,
                    const QColor &ring, qreal ringWidth)
{
    const QRectF disc(box.center() - QPointF(diameter / 2, diameter / 2),
                      QSizeF(diameter, diameter));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    if (ringWidth > 0) {
        // The ring lies inside the disc's edge, over the fill.
        const qreal inset = ringWidth / 2;
        // A stroke is centred on its path, so the path moves in by half the ring's width. With an
        // 18 px disc and a 2 px ring the inset is 1: the path is 16 px across and the stroke
        // covers radii 7 to 9, never passing the disc's edge.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, ringWidth));
        painter.drawEllipse(disc.adjusted(inset, inset, -inset, -inset));
    }
    painter.restore();
}

ToolButton::ToolButton(Look look, QWidget *parent)
    : RippleButton(parent)
    , m_look(look)
{
    setFixedSize(look.size, look.size);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    m_tooltipTimer.setSingleShot(true);
    m_tooltipTimer.setInterval(kTooltipDelayMs);
    connect(&m_tooltipTimer, &QTimer::timeout, this, [this] {
        // Checked again at the timeout, because the pointer, the visibility or the text may have
        // changed during the wait.
        if (underMouse() && isVisible() && !toolTip().isEmpty())
            QToolTip::showText(QCursor::pos(), toolTip(), this, rect());
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the action may rebuild the toolbar and hand this button a new one.
        const std::function<void()> action = m_onPressed;
        if (action)
            action();
    });
}

void ToolButton::setFace(const ToolIcon &icon, bool active, bool danger)
{
    // Callers may set the same face on each refresh; an unchanged one costs no repaint.
    if (icon == m_icon && active == m_active && danger == m_danger)
        return;
    m_icon = icon;
    m_active = active;
    m_danger = danger;
    const bool spinning = std::holds_alternative<tool_icon::Spinner>(m_icon);
    // Created the first time a spinner face is set, then only hidden and shown again. The button
    // owns it as its parent.
    if (spinning && !m_spinner) {
        m_spinner = new ProgressRing(kSpinnerSize, this);
        // Without this the child would take the clicks meant for the button in its middle.
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Centres the ring: in a 38 px button it starts at (38 - 16) / 2 = 11.
        const int at = (m_look.size - kSpinnerSize) / 2;
        m_spinner->setGeometry(at, at, kSpinnerSize, kSpinnerSize);
    }
    if (m_spinner)
        m_spinner->setVisible(spinning);
    update();
}

void ToolButton::setTooltipText(const QString &text)
{
    if (text == toolTip())
        return;
    setToolTip(text);
    // The button has no text of its own, so the tooltip also names it for screen readers.
    setAccessibleName(text);
}

void ToolButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
}

ProgressRing *ToolButton::spinner() const
{
    // isVisibleTo ignores whether the button itself is on screen, so a spinner set before the
    // toolbar is shown is still found, while one hidden by a later icon gives null.
    return m_spinner && m_spinner->isVisibleTo(this) ? m_spinner : nullptr;
}

QColor ToolButton::inkColor() const
{
    const VesperPalette &colors = VesperPalette::of(this);
    // The order decides: active wins over danger, and both return before the accent and disabled
    // cases, so neither is faded when the button is disabled.
    if (m_active)
        return QColor::fromRgba(vesper::onGradient);
    if (m_danger)
        return Qt::white;
    const auto *glyph = std::get_if<tool_icon::Glyph>(&m_icon);
    QColor ink = glyph && glyph->accent ? colors.accent : colors.text;
    if (!isEnabled())
        ink.setAlphaF(float(kDisabledAlpha));
    return ink;
}

bool ToolButton::event(QEvent *event)
{
    // These cases only steer the timer and then pass the event on; ToolTip alone ends here, so Qt
    // does not show a second tooltip. A press cancels the pending one until the pointer enters
    // again.
    switch (event->type()) {
    case QEvent::Enter:
        if (!toolTip().isEmpty())
            m_tooltipTimer.start();
        break;
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::MouseButtonPress:
        m_tooltipTimer.stop();
        break;
    case QEvent::ToolTip:
        // Shown by the timer above, sooner than the platform's own delay.
        return true;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void ToolButton::paintOverhang(QPainter &painter) const
{
    // Qt sets this window attribute when focus moves by keyboard, so a button focused in another
    // way does not draw the ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
        paintFocusRing(painter, QRectF(rect()), m_look.radius, VesperPalette::of(this));
}

void ToolButton::paintEvent(QPaintEvent *)
{
    const QRectF box(rect());
    const QPainterPath shape = roundedShape(box, m_look.radius);
    const QColor ink = inkColor();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painted back to front: background, then overlay, then icon, so that the overlay does not
    // cover the icon.
    if (m_active)
        p.fillPath(shape, accentGradient(box));
    else if (m_danger)
        p.fillPath(shape, QColor::fromRgba(vesper::red));
    paintInk(p, shape, ink);
    paintIcon(p, ink);
}

void ToolButton::paintIcon(QPainter &p, const QColor &ink) const
{
    const QRectF box(rect());
    std::visit(
        [&](const auto &icon) {
            using T = std::decay_t<decltype(icon)>;
            if constexpr (std::is_same_v<T, tool_icon::Glyph>) {
                p.save();
                if (icon.mirrored) {
                    // Together these map x to width - x, so in a 38 px box 10 becomes 28 and the
                    // flipped icon stays inside the same box. The save and restore around them
                    // keep the flip from later painting.
                    p.translate(box.width(), 0);
                    p.scale(-1, 1);
                }
                p.setPen(ink);
                p.setFont(materialIconFont(m_look.iconSize));
                p.drawText(box, Qt::AlignCenter, materialIcon(icon.name));
                p.restore();
            } else if constexpr (std::is_same_v<T, tool_icon::Shape>) {
                const qreal s = m_look.glyphSize;
                ShapeGlyph::paint(p, QRectF(box.center() - QPointF(s / 2, s / 2), QSizeF(s, s)),
                                  icon.kind, icon.fill, ink);
            } else if constexpr (std::is_same_v<T, tool_icon::ColorDisc>) {
                // The ring takes its colour from the theme and not from ink, so the disc looks the
                // same when active or disabled.
                paintColorDisc(p, box, kColorDisc, QColor::fromRgba(icon.color),
                               colorDiscRing(VesperPalette::of(this)), kColorDiscRing);
            } else if constexpr (std::is_same_v<T, tool_icon::LineWidth>) {
                // The corner radius is half the height, which rounds the ends fully: a width of 4
                // gives a 20 × 4 bar with radii of 2.
                const QRectF bar(box.center() - QPointF(kLineSampleLength / 2, icon.width / 2),
                                 QSizeF(kLineSampleLength, icon.width));
                p.setPen(Qt::NoPen);
                p.setBrush(ink);
                p.drawRoundedRect(bar, icon.width / 2, icon.width / 2);
            } else {
                // A new kind of icon added to the variant stops the build here until it gets a
                // branch of its own.
                static_assert(std::is_same_v<T, tool_icon::Spinner>);
                // The spinner is a child of its own.
            }
        },
        m_icon);
}

} // namespace pictarra::app
