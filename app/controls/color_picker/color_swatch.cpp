/*
 * Draws the swatch and the custom colour button as owner-painted QAbstractButtons, so presses,
 * Space and accessibility come from the base class. Mouse clicks and Enter both end in the clicked
 * signal, which runs the callback given at construction. A click does not change a button's own
 * mark: the owner reports the current colour back through setSelected() and setRinged(), which do
 * no more than store the flag and schedule a repaint. The size of either button does not depend on
 * its mark, so changing it never disturbs a layout.
 */
#include "app/controls/color_picker/color_swatch.h"

#include "app/controls/chrome/ripple.h"
#include "app/controls/toolbar/tool_button.h"
#include "app/theme/app_fonts.h"
#include "app/theme/vesper_palette.h"
#include "app/theme/vesper_style.h"

#include <QConicalGradient>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictarra::app {

namespace {

constexpr qreal kSelectedRing = 2.5;
constexpr qreal kPlainRing = 1;
constexpr qreal kWheel = 16;
constexpr qreal kWheelRing = 2;
constexpr qreal kPadX = 8;
constexpr qreal kPadY = 6;
constexpr qreal kWheelGap = 8;

// Both sizeHint() and paintEvent() take the font from here; if they used different ones, the label
// could outgrow the measured width.
QFont customFont()
{
    return urbanistFont(12, 600);
}

QString customLabel()
{
    return QStringLiteral("Custom\u2026");
}

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter.
bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

ColorSwatch::ColorSwatch(QRgb color, std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(color)
    , m_onPressed(std::move(onPressed))
{
    setFixedSize(kSize, kSize);
    // Makes Qt repaint when the pointer enters or leaves, which the underMouse() test in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // HexRgb leaves the alpha out: 0xFF2979FF is announced as "#2979FF".
    setAccessibleName(QColor::fromRgba(color).name(QColor::HexRgb).toUpper());
    // The callback is copied before it runs, so the function being executed stays alive even if it
    // destroys this button. An empty callback is skipped.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (const auto action = m_onPressed)
            action();
    });
}

void ColorSwatch::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

qreal ColorSwatch::ringWidth() const
{
    return m_selected ? kSelectedRing : kPlainRing;
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    QColor ring = m_selected ? colorDiscRing(colors) : colors.outline;
    qreal width = ringWidth();
    // The stronger ring is a matter of painting only: ringWidth() still answers 1 while 1.5 is
    // drawn. A selected swatch keeps its full ring whatever the pointer does.
    if (!m_selected && (underMouse() || isDown() || hasFocus())) {
        ring = colorDiscRing(colors);
        ring.setAlphaF(0.6f);
        width = 1.5;
    }
    QPainter p(this);
    paintColorDisc(p, QRectF(rect()), kSize, QColor::fromRgba(m_color), ring, width);
}

void ColorSwatch::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event)) {
        // Holding Enter clicks once. The repeats are still accepted below, so they do not travel
        // on to the parent widget.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

CustomColorButton::CustomColorButton(std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent)
    , m_onPressed(std::move(onPressed))
    , m_ripple(new Ripple(this))
{
    setText(customLabel());
    setFont(customFont());
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (const auto action = m_onPressed)
            action();
    });
}

void CustomColorButton::setRinged(bool ringed)
{
    if (ringed == m_ringed)
        return;
    m_ringed = ringed;
    update();
}

QSize CustomColorButton::sizeHint() const
{
    // Across: 8 + 16 + 8 + label + 8, so 40 px plus the label. Down: 6 + the taller of wheel and
    // text + 6, so at least 28 px. Rounding up keeps a fractional label from being cut.
    const QFontMetricsF metrics(customFont());
    const qreal width = kPadX + kWheel + kWheelGap + metrics.horizontalAdvance(text()) + kPadX;
    const qreal height = kPadY + qMax(kWheel, metrics.height()) + kPadY;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void CustomColorButton::paintHueWheel(QPainter &painter, const QRectF &box, qreal diameter)
{
    // The first hue is repeated at the end so that the wheel closes without a visible seam.
    static constexpr QRgb hues[] = { 0xFFFF1744, 0xFFFFEA00, 0xFF00E676, 0xFF00E5FF,
                                     0xFF2979FF, 0xFFD500F9, 0xFFFF1744 };
    constexpr int last = int(std::size(hues)) - 1;
    // Qt's conical gradient runs counter-clockwise on screen: lay the stops in reverse so the
    // hues run clockwise from three o'clock.
    QConicalGradient wheel(box.center(), 0);
    // Seven entries make six equal steps: entry 0 lies at 1.0, entry 1 at 5/6 (300 degrees
    // counter-clockwise, which is 60 clockwise) and entry 6 at 0.
    for (int i = 0; i <= last; ++i)
        wheel.setColorAt(1.0 - qreal(i) / last, QColor::fromRgba(hues[i]));
    const QRectF disc(box.center() - QPointF(diameter / 2, diameter / 2),
                      QSizeF(diameter, diameter));
    // The painter belongs to the caller, so its pen, brush and hints are put back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wheel);
    painter.drawEllipse(disc);
    painter.restore();
}

void CustomColorButton::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    const QRectF box(rect());
    QPainterPath stadium;
    stadium.addRoundedRect(box, box.height() / 2, box.height() / 2);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        QColor layer = colors.text;
        // Pressed wins over hovered, since a pressed button is usually under the pointer as well.
        layer.setAlphaF(isDown() ? 0.12f : 0.08f);
        p.fillPath(stadium, layer);
    }
    m_ripple->paint(p, stadium, colors.text);
    // Qt sets this attribute on the window when focus moves by keyboard, so focus gained otherwise
    // does not bring up the ring. The radius follows the inset box: a 28 px button has a 24 px box
    // and a radius of 12.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
        paintFocusRing(p, box.adjusted(2, 2, -2, -2), (box.height() - 4) / 2, colors);

    const QRectF wheelBox(kPadX, (box.height() - kWheel) / 2, kWheel, kWheel);
    paintHueWheel(p, wheelBox, kWheel);
    // The disc colour is transparent so that the wheel painted just before shows through the ring.
    if (m_ringed)
        paintColorDisc(p, wheelBox, kWheel, Qt::transparent, colorDiscRing(colors), kWheelRing);

    p.setFont(customFont());
    p.setPen(colors.text);
    const qreal textLeft = kPadX + kWheel + kWheelGap;
    p.drawText(QRectF(textLeft, 0, box.width() - textLeft, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

void CustomColorButton::mousePressEvent(QMouseEvent *event)
{
    // Only the left button presses a QAbstractButton, so only it starts a ripple.
    if (event->button() == Qt::LeftButton)
        m_ripple->press(event->position());
    QAbstractButton::mousePressEvent(event);
}

void CustomColorButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_ripple->release();
    // Comes last because the base class emits clicked from here, and the callback runs before this
    // call returns. No member is touched after it.
    QAbstractButton::mouseReleaseEvent(event);
}

void CustomColorButton::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event)) {
        // Enter clicks without passing through the mouse handlers, so no ripple starts.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace pictarra::app
