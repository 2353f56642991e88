/*
 * Paints a two-state switch from one number, `on`, which runs from 0 (off) to 1 (on) and sets
 * track colour, outline strength, thumb size and thumb position together. User toggles pass
 * through nextCheckState(), which animates that number, while checkStateSet() jumps straight to
 * the end. Outside an animation, painting relies on isChecked() alone.
 */
#include "app/controls/chrome/toggle_switch.h"

#include "app/theme/vesper_palette.h"
#include "app/theme/vesper_style.h"

#include <QKeyEvent>
#include <QPainter>

namespace pictarra::app {

namespace {

constexpr QSizeF kTrack(52, 32);
// Leaves space around the track on all sides for the focus ring and the halo, making the whole
// widget 60 × 40.
constexpr qreal kRingRoom = 4;
constexpr qreal kThumbOff = 16;
constexpr qreal kThumbOn = 24;
constexpr qreal kThumbPressed = 28;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    // Hover and leave must trigger a repaint, as the halo is decided from underMouse() while
    // painting.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_slide.setDuration(150);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    m_slide.setStartValue(0.0);
    m_slide.setEndValue(0.0);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize ToggleSwitch::sizeHint() const
{
    return (kTrack + QSizeF(2 * kRingRoom, 2 * kRingRoom)).toSize();
}

void ToggleSwitch::checkStateSet()
{
    // Set from code: no animation.
    m_slide.stop();
    // Both ends get the same value, so the animation's current value matches the state and the
    // next click slides from the right side.
    m_slide.setStartValue(isChecked() ? 1.0 : 0.0);
    m_slide.setEndValue(isChecked() ? 1.0 : 0.0);
    update();
}

void ToggleSwitch::nextCheckState()
{
    // Read before the state flips, so a click in mid-slide turns the thumb back from where it is:
    // at 0.6 on the way to on, it runs from 0.6 to 0 instead of jumping to 1 first.
    const qreal from = m_slide.currentValue().toReal();
    QAbstractButton::nextCheckState();
    // A running animation ignores start(), so it has to be stopped for the new slide to run its
    // full duration.
    m_slide.stop();
    m_slide.setStartValue(from);
    m_slide.setEndValue(isChecked() ? 1.0 : 0.0);
    m_slide.start();
}

void ToggleSwitch::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const VesperPalette &c = VesperPalette::of(this);
    const qreal on = m_slide.state() == QAbstractAnimation::Running
        ? m_slide.currentValue().toReal()
        : (isChecked() ? 1.0 : 0.0);
    const QRectF track(QPointF((width() - kTrack.width()) / 2, (height() - kTrack.height()) / 2),
                       kTrack);
    const qreal radius = track.height() / 2;

    QColor trackOn = QColor::fromRgba(vesper::gradientStart);
    trackOn.setAlphaF(0.4f);
    // Alpha is mixed along with the colour channels, because the two track fills may differ in
    // opacity as well as in hue.
    auto blend = [on](QColor a, QColor b) {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * on),
                                float(a.greenF() + (b.greenF() - a.greenF()) * on),
                                float(a.blueF() + (b.blueF() - a.blueF()) * on),
                                float(a.alphaF() + (b.alphaF() - a.alphaF()) * on));
    };

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.38);
    p.setPen(Qt::NoPen);
    p.setBrush(blend(c.faintFill, trackOn));
    p.drawRoundedRect(track, radius, radius);
    // The outline fades as the switch turns on: at 0.25 it keeps three quarters of its alpha, and
    // at 1 it is not drawn.
    if (on < 1) {
        QColor outline = c.outline;
        outline.setAlphaF(float(outline.alphaF() * (1 - on)));
        p.setPen(QPen(outline, 2));
        p.setBrush(Qt::NoBrush);
        // Inset by half the pen's width of 2, so the stroke ends at the track's edge; the radius
        // shrinks from 16 to 15 to match.
        p.drawRoundedRect(track.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        p.setPen(Qt::NoPen);
    }

    // Halfway through the slide the thumb is 16 + 8 × 0.5 = 20 across; while pressed it is 28 in
    // either state.
    qreal thumb = kThumbOff + (kThumbOn - kThumbOff) * on;
    if (isDown())
        thumb = kThumbPressed;
    const qreal left = track.left() + radius;
    const qreal right = track.right() - radius;
    // The centre stays one radius away from each end and travels 52 - 32 = 20 pixels. At the
    // hinted size it moves from x = 20 to x = 40.
    const QPointF centre(left + (right - left) * on, track.center().y());
    if (isEnabled() && (underMouse() || isDown())) {
        QColor halo = on > 0.5 ? QColor::fromRgba(vesper::gradientEnd) : c.text;
        halo.setAlphaF(isDown() ? 0.12f : 0.08f);
        p.setBrush(halo);
        // A radius of 20 is the track's 16 plus the 4 of kRingRoom, so at the hinted size the halo
        // just touches the widget's edges without being cut.
        p.drawEllipse(centre, 20, 20);
    }
    p.setBrush(blend(c.textMuted, QColor::fromRgba(vesper::gradientEnd)));
    p.drawEllipse(centre, thumb / 2, thumb / 2);

    // Qt sets this attribute on the window when focus moves by keyboard, so a mouse click alone
    // brings up no ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
        paintFocusRing(p, track, radius, c);
}

} // namespace pictarra::app
