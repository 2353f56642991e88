/*
 * Draws buttons, radio buttons, check boxes, sliders, progress bars, divider lines and tooltips in
 * its own look and hands the elements it does not handle to Fusion through QProxyStyle. The
 * virtual methods pick an element, check the option's type where they need its extra fields, and
 * call a local draw function that takes its colours from VesperPalette::of. The reported sizes and
 * rectangles share constants and slider geometry with the drawing, so a change to one has to suit
 * the other. Hover effects and the button and tooltip fonts depend on polish having run.
 */
#include "app/theme/vesper_style.h"

#include "app/theme/app_fonts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOption>

namespace pictarra::app {

namespace {

constexpr int kButtonHeight = 40;
constexpr int kFilledPadding = 24;
constexpr int kTextPadding = 12;
// The ring from paintFocusRing is centred 2 pixels outside the shape with a 2-pixel pen, so its
// outer edge lies exactly 3 pixels out.
constexpr int kRingRoom = 3; // room around buttons for the focus ring
constexpr int kIndicator = 18; // radio and check box glyphs
constexpr int kIndicatorBox = 28; // with room for their halo
constexpr int kTrack = 4;
constexpr int kThumb = 20;
constexpr int kThumbHalo = 28;
constexpr qreal kHoverLayer = 0.08;
constexpr qreal kPressLayer = 0.12;
constexpr qreal kDisabledText = 0.38;
constexpr qreal kDisabledFill = 0.12;

// Scales the colour's own alpha instead of replacing it: a half-opaque colour with a of 0.12 ends
// at 0.06.
QColor alpha(QColor color, qreal a)
{
    color.setAlphaF(float(a * color.alphaF()));
    return color;
}

QColor primary()
{
    return QColor::fromRgba(vesper::gradientStart);
}

QColor secondary()
{
    return QColor::fromRgba(vesper::gradientEnd);
}

// Focus alone is not enough: the second flag is set when the keyboard has been used to move focus,
// so a window worked by mouse alone shows no ring or halo.
bool keyboardFocus(const QStyleOption *option)
{
    return (option->state & QStyle::State_HasFocus) &&
        (option->state & QStyle::State_KeyboardFocusChange);
}

bool enabled(const QStyleOption *option)
{
    return option->state & QStyle::State_Enabled;
}

// The state layer Material lays over a control: none, hover or press.
qreal stateLayer(const QStyleOption *option)
{
    if (!enabled(option))
        return 0;
    // Tested before hover because a control being pressed usually has the mouse over it as well,
    // and the stronger layer must win.
    if (option->state & QStyle::State_Sunken)
        return kPressLayer;
    return (option->state & QStyle::State_MouseOver) ? kHoverLayer : 0;
}

struct ButtonColors
{
    QColor fill; // transparent for text buttons
    QColor content;
};

// The disabled case comes first and overrides the rest. The content colour doubles as the tint of
// the hover and press layer in drawPushButton.
ButtonColors buttonColors(const QStyleOptionButton *button, const VesperPalette &c)
{
    const bool flat = button->features & QStyleOptionButton::Flat;
    if (!enabled(button)) {
        return { flat ? QColor(Qt::transparent) : alpha(c.text, kDisabledFill),
                 alpha(c.text, kDisabledText) };
    }
    if (flat)
        return { Qt::transparent, c.accent };
    return { primary(), c.isLight ? QColor(Qt::white) : QColor::fromRgba(vesper::onGradient) };
}

// Paints from back to front: fill, state layer, focus ring, then icon and label. A button 46
// pixels high leaves a shape 40 high after kRingRoom is taken off both sides, so the radius of 20
// makes its ends half circles.
void drawPushButton(const QStyleOptionButton *button, QPainter *p, const QStyle *style,
                    const QWidget *widget)
{
    const VesperPalette &c = VesperPalette::of(widget);
    const ButtonColors colors = buttonColors(button, c);
    const QRectF shape =
        QRectF(button->rect).adjusted(kRingRoom, kRingRoom, -kRingRoom, -kRingRoom);
    const qreal radius = shape.height() / 2;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    if (colors.fill.alpha()) {
        p->setBrush(colors.fill);
        p->drawRoundedRect(shape, radius, radius);
    }
    if (const qreal layer = stateLayer(button)) {
        p->setBrush(alpha(colors.content, layer));
        p->drawRoundedRect(shape, radius, radius);
    }
    if (keyboardFocus(button))
        paintFocusRing(*p, shape, radius, c);

    // Icon, 8 pixels, label; centred as one.
    const QFontMetrics fm = button->fontMetrics;
    const int textWidth = fm.horizontalAdvance(button->text);
    const bool hasIcon = !button->icon.isNull();
    const int iconWidth = hasIcon ? button->iconSize.width() : 0;
    const int gap = hasIcon && !button->text.isEmpty() ? 8 : 0;
    const qreal total = iconWidth + gap + textWidth;
    // With a 16-pixel icon and a 60-pixel label, total is 16 + 8 + 60 = 84: the icon starts 42
    // left of the centre and the label 24 after that.
    qreal x = shape.center().x() - total / 2;
    if (hasIcon) {
        const QIcon::Mode mode = enabled(button) ? QIcon::Normal : QIcon::Disabled;
        const QPixmap pixmap =
            button->icon.pixmap(button->iconSize, p->device()->devicePixelRatioF(), mode);
        const QRectF iconRect(x, shape.center().y() - button->iconSize.height() / 2.0,
                              button->iconSize.width(), button->iconSize.height());
        p->drawPixmap(iconRect, pixmap, QRectF(pixmap.rect()));
        x += iconWidth + gap;
    }
    p->setPen(colors.content);
    p->setFont(widget ? widget->font() : p->font());
    // An ampersand in the text marks the shortcut letter. Either way it is not drawn; the style
    // hint decides whether the letter is underlined.
    const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic |
        (style->styleHint(QStyle::SH_UnderlineShortcut, button, widget) ? 0 : Qt::TextHideMnemonic);
    p->drawText(QRectF(x, shape.top(), textWidth + 1, shape.height()), flags, button->text);
    p->restore();
}

// The circle's radius is 8 with a 2-pixel pen, so its outer edge is 9 from the centre and the
// glyph measures kIndicator, 18, across.
void drawRadio(const QStyleOption *option, QPainter *p, const QWidget *widget)
{
    const VesperPalette &c = VesperPalette::of(widget);
    const bool on = option->state & QStyle::State_On;
    const QColor color = !enabled(option) ? alpha(c.text, kDisabledText)
        : on                              ? c.accent
                                          : c.textMuted;
    const QPointF centre = QRectF(option->rect).center();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    qreal halo = stateLayer(option);
    // The halo stands in for a focus ring here: keyboard focus raises it to press strength even
    // without the mouse.
    if (keyboardFocus(option))
        halo = kPressLayer;
    if (halo > 0) {
        p->setPen(Qt::NoPen);
        p->setBrush(alpha(on ? c.accent : c.text, halo));
        p->drawEllipse(centre, kIndicatorBox / 2.0, kIndicatorBox / 2.0);
    }
    p->setPen(QPen(color, 2));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(centre, kIndicator / 2.0 - 1, kIndicator / 2.0 - 1);
    if (on) {
        p->setPen(Qt::NoPen);
        p->setBrush(color);
        p->drawEllipse(centre, 4.5, 4.5);
    }
    p->restore();
}

// Checked and partly checked states share the filled box and differ in the mark: a dash for
// State_NoChange, otherwise a tick.
void drawCheckBox(const QStyleOption *option, QPainter *p, const QWidget *widget)
{
    const VesperPalette &c = VesperPalette::of(widget);
    const bool on = option->state & (QStyle::State_On | QStyle::State_NoChange);
    const QColor color = !enabled(option) ? alpha(c.text, kDisabledText)
        : on                              ? c.accent
                                          : c.textMuted;
    const QPointF centre = QRectF(option->rect).center();
    const QRectF box(centre - QPointF(kIndicator / 2.0 - 1, kIndicator / 2.0 - 1),
                     QSizeF(kIndicator - 2, kIndicator - 2));
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    qreal halo = stateLayer(option);
    if (keyboardFocus(option))
        halo = kPressLayer;
    if (halo > 0) {
        p->setPen(Qt::NoPen);
        p->setBrush(alpha(on ? c.accent : c.text, halo));
        p->drawEllipse(centre, kIndicatorBox / 2.0, kIndicatorBox / 2.0);
    }
    if (on) {
        p->setPen(Qt::NoPen);
        p->setBrush(color);
        // Grown by 1 on each side because there is no pen here; the filled box then covers the
        // same 18 pixels as the outlined one, which is 16 plus its pen.
        p->drawRoundedRect(box.adjusted(-1, -1, 1, 1), 3, 3);
        p->setPen(QPen(c.surface, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (option->state & QStyle::State_NoChange) {
            p->drawLine(QPointF(box.left() + 4, centre.y()), QPointF(box.right() - 4, centre.y()));
        } else {
            QPainterPath tick;
            // Measured from the box's corner, the tick goes from (3.5, 8.5) down to (6.5, 12) and
            // up to (13, 4.5).
            tick.moveTo(box.left() + 3.5, centre.y() + 0.5);
            tick.lineTo(centre.x() - 1.5, box.bottom() - 4);
            tick.lineTo(box.right() - 3, box.top() + 4.5);
            p->setBrush(Qt::NoBrush);
            p->drawPath(tick);
        }
    } else {
        p->setPen(QPen(color, 2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(box, 2, 2);
    }
    p->restore();
}

// Slider geometry: the thumb travels between the groove's ends, thumb centre at the value.
struct SliderGeometry
{
    QRectF groove;
    QRectF handle;
    QPointF thumbCentre;
};

// Used for both drawing and subControlRect, so the thumb is grabbed where it is seen. For a
// horizontal slider 228 wide at x = 0, the inset of 14 leaves a span of 200; value 25 in 0 to 100
// gives position 50 and a thumb centre at 64, or 164 when upsideDown is set.
SliderGeometry sliderGeometry(const QStyleOptionSlider *slider)
{
    const QRectF r = slider->rect;
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const qreal inset = kThumbHalo / 2.0;
    const qreal span = (horizontal ? r.width() : r.height()) - 2 * inset;
    // A slider shorter than the halo would give a negative span, so it is held at 0 and the thumb
    // stays at the inset.
    const int position =
        QStyle::sliderPositionFromValue(slider->minimum, slider->maximum, slider->sliderPosition,
                                        int(qMax(0.0, span)), slider->upsideDown);
    SliderGeometry g;
    if (horizontal) {
        g.thumbCentre = QPointF(r.left() + inset + position, r.center().y());
        g.groove = QRectF(r.left() + inset, r.center().y() - kTrack / 2.0, span, kTrack);
    } else {
        g.thumbCentre = QPointF(r.center().x(), r.top() + inset + position);
        g.groove = QRectF(r.center().x() - kTrack / 2.0, r.top() + inset, kTrack, span);
    }
    g.handle = QRectF(g.thumbCentre - QPointF(kThumb / 2.0, kThumb / 2.0), QSizeF(kThumb, kThumb));
    return g;
}

void drawSlider(const QStyleOptionSlider *slider, QPainter *p, const QWidget *widget)
{
    const VesperPalette &c = VesperPalette::of(widget);
    const SliderGeometry g = sliderGeometry(slider);
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const QColor active = enabled(slider) ? secondary() : alpha(c.text, kDisabledText);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(c.faintFill);
    p->drawRoundedRect(g.groove, kTrack / 2.0, kTrack / 2.0);
    // Active part: from the minimum end to the thumb.
    QRectF filled = g.groove;
    const bool fromStart = horizontal ? !slider->upsideDown : slider->upsideDown;
    if (horizontal) {
        if (fromStart)
            filled.setRight(g.thumbCentre.x());
        else
            filled.setLeft(g.thumbCentre.x());
    } else {
        if (fromStart)
            filled.setBottom(g.thumbCentre.y());
        else
            filled.setTop(g.thumbCentre.y());
    }
    p->setBrush(active);
    p->drawRoundedRect(filled, kTrack / 2.0, kTrack / 2.0);

    // Sunken alone could also mean a press on the groove, so the handle must be the active
    // sub-control too.
    const bool dragging =
        slider->activeSubControls & QStyle::SC_SliderHandle && slider->state & QStyle::State_Sunken;
    const bool hovering = slider->state & QStyle::State_MouseOver;
    if (enabled(slider) && (dragging || hovering || keyboardFocus(slider))) {
        p->setBrush(alpha(secondary(), 0.15));
        p->drawEllipse(g.thumbCentre, kThumbHalo / 2.0, kThumbHalo / 2.0);
    }
    p->setBrush(active);
    p->drawEllipse(g.handle);
    p->restore();
}

void drawProgressBar(const QStyleOptionProgressBar *bar, QPainter *p, const QWidget *widget)
{
    const VesperPalette &c = VesperPalette::of(widget);
    const QRectF r = bar->rect;
    const QRectF track(r.left(), r.center().y() - kTrack / 2.0, r.width(), kTrack);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(alpha(c.accent, 0.18));
    p->drawRoundedRect(track, kTrack / 2.0, kTrack / 2.0);
    // Widened before subtracting, as the distance between two int limits can exceed an int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    // With limits 0 and 200, progress 50 gives 0.25, a quarter of the track. Progress outside the
    // limits, such as the value below the minimum that a reset QProgressBar holds, is clamped.
    const qreal fraction =
        range > 0 ? qBound(0.0, qreal(qint64(bar->progress) - bar->minimum) / range, 1.0) : 0;
    QRectF done = track;
    done.setWidth(track.width() * fraction);
    // The width is already set, so moving the right edge shifts the done part to the far end
    // without resizing it.
    if (bar->invertedAppearance)
        done.moveRight(track.right());
    p->setBrush(c.accent);
    p->drawRoundedRect(done, kTrack / 2.0, kTrack / 2.0);
    p->restore();
}

// Half the shorter side as radius gives fully rounded ends whichever way the rectangle lies. The
// tooltip's panel and its window mask both use this outline, which keeps them in step.
QPainterPath stadium(const QRectF &rect)
{
    QPainterPath path;
    const qreal radius = qMin(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The class is private to Qt, so it is recognised by name instead of by a cast.
bool isToolTip(const QWidget *widget)
{
    return widget && widget->inherits("QTipLabel");
}

} // namespace

VesperStyle::VesperStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{ }

void VesperStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QPushButton *>(widget) || qobject_cast<QRadioButton *>(widget) ||
        qobject_cast<QCheckBox *>(widget) || qobject_cast<QSlider *>(widget)) {
        // Makes Qt repaint the widget when the mouse enters or leaves, which the hover layers
        // depend on.
        widget->setAttribute(Qt::WA_Hover);
    }
    // A font the program chose (an icon font, a heading) stays as it is.
    if (qobject_cast<QPushButton *>(widget) && !widget->testAttribute(Qt::WA_SetFont)) {
        QFont font = widget->font();
        font.setFamily(urbanistFamily());
        font.setWeight(QFont::DemiBold);
        // Setting a font turns on WA_SetFont, so a later polish leaves this button alone. The size
        // is kept, as the font began as a copy of the widget's own.
        widget->setFont(font);
    }
    if (isToolTip(widget)) {
        QFont font = urbanistFont(12);
        widget->setFont(font);
        // Keeps the text clear of the pill's rounded ends.
        widget->setContentsMargins(8, 0, 8, 0);
    }
}

// Takes back the hover attribute from the same kinds of widget that polish gives it to, so the two
// lists need to match.
void VesperStyle::unpolish(QWidget *widget)
{
    if (qobject_cast<QPushButton *>(widget) || qobject_cast<QRadioButton *>(widget) ||
        qobject_cast<QCheckBox *>(widget) || qobject_cast<QSlider *>(widget)) {
        widget->setAttribute(Qt::WA_Hover, false);
    }
    QProxyStyle::unpolish(widget);
}

void VesperStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                QPainter *painter, const QWidget *widget) const
{
    switch (element) {
    case PE_IndicatorRadioButton:
        drawRadio(option, painter, widget);
        return;
    case PE_IndicatorCheckBox:
        drawCheckBox(option, painter, widget);
        return;
    case PE_FrameFocusRect:
        // Buttons, radios, check boxes and sliders show focus themselves.
        if (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QSlider *>(widget))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(VesperPalette::of(widget).accent, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 4, 4);
        painter->restore();
        return;
    case PE_PanelTipLabel: {
        const VesperPalette &c = VesperPalette::of(widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(c.hairline, 1));
        painter->setBrush(c.surface);
        // Half a pixel in, the 1-pixel pen falls on whole pixels and stays inside the rectangle.
        painter->drawPath(stadium(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5)));
        painter->restore();
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

// A handled element returns; an option of the wrong type or a case not covered breaks out to
// Fusion at the end.
void VesperStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    switch (element) {
    case CE_PushButton:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            drawPushButton(button, painter, this, widget);
            return;
        }
        break;
    // sizeFromContents applies the same test of the limits, so a bar drawn here is also sized here
    // and a busy one is left to Fusion in both.
    case CE_ProgressBar:
        if (const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
            bar && bar->maximum > bar->minimum) {
            drawProgressBar(bar, painter, widget);
            return;
        }
        break; // busy bars: Fusion animates them in the palette's highlight colour
    case CE_ShapedFrame:
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
            frame && (frame->frameShape == QFrame::HLine || frame->frameShape == QFrame::VLine)) {
            const QRect r = option->rect;
            const QRect line = frame->frameShape == QFrame::HLine
                ? QRect(r.left(), r.center().y(), r.width(), 1)
                : QRect(r.center().x(), r.top(), 1, r.height());
            painter->fillRect(line, VesperPalette::of(widget).hairline);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void VesperStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                     QPainter *painter, const QWidget *widget) const
{
    if (control == CC_Slider) {
        if (const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            drawSlider(slider, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect VesperStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                  SubControl subControl, const QWidget *widget) const
{
    if (control == CC_Slider) {
        if (const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            const SliderGeometry g = sliderGeometry(slider);
            switch (subControl) {
            case SC_SliderHandle:
                // Rounds outward to whole pixels: a horizontal slider 29 high has its thumb from
                // 4.5 to 24.5, which is reported as 4 to 25.
                return g.handle.toAlignedRect();
            case SC_SliderGroove:
                return g.groove.toAlignedRect();
            default:
                break;
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

// For push buttons the size passed in is ignored and the text measured afresh. A filled button
// with a 60-pixel label is 60 + 48 + 6 = 114 wide and 46 high; a flat one with 20 pixels of text
// needs 44, is raised to 64 and comes to 70.
QSize VesperStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
                                    const QSize &size, const QWidget *widget) const
{
    switch (type) {
    case CT_PushButton:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            const bool flat = button->features & QStyleOptionButton::Flat;
            const int padding = flat ? kTextPadding : kFilledPadding;
            const QFontMetrics fm = widget ? widget->fontMetrics() : button->fontMetrics;
            // The 8 added below is the gap drawPushButton leaves between icon and label; both must
            // change together.
            int width = fm.horizontalAdvance(button->text);
            if (!button->icon.isNull())
                width += button->iconSize.width() + (button->text.isEmpty() ? 0 : 8);
            return QSize(qMax(64, width + 2 * padding) + 2 * kRingRoom,
                         kButtonHeight + 2 * kRingRoom);
        }
        break;
    case CT_ProgressBar:
        if (const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
            bar && bar->maximum > bar->minimum) {
            return QSize(size.width(), kTrack);
        }
        break;
    default:
        break;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int VesperStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                             const QWidget *widget) const
{
    switch (metric) {
    // The size includes the halo, not just the 18-pixel glyph, as the drawing centres both in the
    // rectangle it is given.
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return kIndicatorBox;
    case PM_RadioButtonLabelSpacing:
    case PM_CheckBoxLabelSpacing:
        return 6;
    case PM_SliderThickness:
    case PM_SliderControlThickness:
        return kThumbHalo;
    case PM_SliderLength:
        return kThumbHalo;
    case PM_ToolTipLabelFrameWidth:
        return 3;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int VesperStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                           QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_ToolTipLabel_Opacity:
        return 255;
    case SH_ToolTip_Mask:
        // The pill's rounded ends, cut out of the tooltip window (works without a compositor).
        if (auto *mask = qstyleoption_cast<QStyleHintReturnMask *>(returnData); mask && option) {
            // The outline's curves become a polygon rounded to whole pixels, since a region has no
            // partial coverage. Returning 1 tells the caller that the mask was filled in.
            mask->region = QRegion(stadium(QRectF(option->rect)).toFillPolygon().toPolygon());
            return 1;
        }
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

// Fixes one dimension at a pixel and leaves the other to the layout. The line itself is painted by
// the CE_ShapedFrame case of drawControl when this style is in use; the parent, if given, owns the
// frame.
QFrame *makeDivider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

void paintDialogPanel(QPainter &painter, const QRectF &rect, const VesperPalette &colors)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.hairline, 1));
    painter.setBrush(colors.surface);
    // Inset by half the pen's width so that the border stays within rect.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    painter.restore();
}

// Draws outside shape, so callers must leave 3 pixels free around it. The radius grows with the
// rectangle to keep the ring parallel to the corners: a shape 40 high with radius 20 gets a ring
// 44 high with radius 22.
void paintFocusRing(QPainter &painter, const QRectF &shape, qreal radius,
                    const VesperPalette &colors)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.accent, 2));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = shape.adjusted(-2, -2, 2, 2);
    painter.drawRoundedRect(ring, radius + 2, radius + 2);
    painter.restore();
}

} // namespace pictarra::app
