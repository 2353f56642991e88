/*
 * Paints the small pieces of a home view by hand: a two-coloured headline, a chip for the
 * shortcut, a round icon button and a quiet text link. Headline and ShortcutChip draw through
 * m_picture, giving it a paint function and a key made of what their look depends on. The two
 * buttons paint directly, since hover, press and focus keep changing them. They send mouse and
 * keyboard activation alike through the clicked signal to one callback. Sizes are measured with
 * the same fonts that painting uses, so a change to one side must be made on the other.
 */
#include "app/screens/windows/home_parts.h"

#include "app/controls/chrome/ripple.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/vesper_palette.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictarra::app {

namespace {

// The trailing space is measured and drawn with the text; it is the gap before the coloured word.
const QString kReadyTo = QStringLiteral("Ready to ");
const QString kCapture = QStringLiteral("capture.");
constexpr QSizeF kGradientBox(110, 30);
constexpr qreal kHeadlineSize = 26;
constexpr qreal kHeadlineLineHeight = 1.15;

// Shared by measuring and painting, so the coloured word starts exactly where the plain words end.
QFont headlineFont()
{
    return outfitFont(kHeadlineSize, 700, -0.3);
}

constexpr qreal kChipPadX = 12;
constexpr qreal kChipPadY = 6;
constexpr qreal kChipIcon = 14;
constexpr qreal kChipIconGap = 6;

QFont chipCaptionFont()
{
    return urbanistFont(12);
}

// The strike-through marks a shortcut that is not active.
QFont chipLabelFont(bool struck)
{
    QFont font = outfitFont(12, 600, 0.3);
    font.setStrikeOut(struck);
    return font;
}

// Works on a copy, so palette colours passed in stay as they are.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// True only when focus was last moved by keyboard; after a mouse click the ring stays hidden.
bool keyboardFocus(const QWidget *widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

} // namespace

Headline::Headline(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The words are painted rather than held by a label, so assistive tools need them as a name.
    setAccessibleName(kReadyTo + kCapture);
}

QSize Headline::sizeHint() const
{
    const QFontMetricsF metrics(headlineFont());
    // The height is 26 × 1.15 = 29.9, rounded up to 30.
    return QSize(int(std::ceil(metrics.horizontalAdvance(kReadyTo + kCapture))),
                 int(std::ceil(kHeadlineSize * kHeadlineLineHeight)));
}

QRectF Headline::gradientWordRect() const
{
    const QFontMetricsF metrics(headlineFont());
    const qreal total = metrics.horizontalAdvance(kReadyTo + kCapture);
    // In a widget 300 wide, with a text of 280 whose first part takes 160, the word starts at 10 +
    // 160 = 170.
    const qreal left = (width() - total) / 2 + metrics.horizontalAdvance(kReadyTo);
    return QRectF(left, 0, metrics.horizontalAdvance(kCapture), height());
}

void Headline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The words are constant, so the theme is the only thing the key has to tell apart.
    m_picture.draw(p, *this, VesperPalette::of(this).isLight ? QStringLiteral("light") : QStringLiteral("dark"),
                   [this](QPainter &painter) { paintText(painter); });
}

void Headline::paintText(QPainter &p) const
{
    const VesperPalette &colors = VesperPalette::of(this);
    const QFont font = headlineFont();
    const QFontMetricsF metrics(font);
    const qreal total = metrics.horizontalAdvance(kReadyTo + kCapture);
    const qreal left = (width() - total) / 2;
    // The line box is 1.15 × the size; the glyphs sit in its middle.
    const qreal baseline =
        (height() - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();

    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font);
    p.setPen(colors.isLight ? colors.text : QColor(Qt::white));
    p.drawText(QPointF(left, baseline), kReadyTo);

    const QRectF word = gradientWordRect();
    // The gradient spans a 110 × 30 box at the word's top-left and holds its end colours beyond.
    QPainterPath glyphs;
    // As a path, the glyphs can be filled with the gradient brush; the pen is off so that no
    // outline thickens them.
    glyphs.addText(QPointF(word.left(), baseline), font, kCapture);
    p.setPen(Qt::NoPen);
    p.setBrush(accentGradient(QRectF(word.topLeft(), kGradientBox)));
    p.drawPath(glyphs);
}

ShortcutChip::ShortcutChip(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ShortcutChip::setShortcut(const QString &label, bool active)
{
    // An unchanged label and state cost neither a new layout nor a repaint.
    if (label == m_label && active == m_active)
        return;
    m_label = label;
    m_active = active;
    // Must follow the assignments, because caption() reads m_active. The trim drops the caption's
    // two trailing spaces, so the name reads "Shortcut Ctrl+K" with a single one.
    setAccessibleName(caption().trimmed() + QLatin1Char(' ') + label);
    // Label and state both change the size hint, so the layout has to ask again. The repaint is
    // requested separately, for a change that leaves the size as it was.
    updateGeometry();
    update();
}

// The two trailing spaces form the gap before the label, in the size hint as well as in the
// painting.
QString ShortcutChip::caption() const
{
    return m_active ? QStringLiteral("Shortcut  ") : QStringLiteral("In use by another app  ");
}

QSize ShortcutChip::sizeHint() const
{
    const QFontMetricsF captionMetrics(chipCaptionFont());
    const QFontMetricsF labelMetrics(chipLabelFont(!m_active));
    qreal width =
        captionMetrics.horizontalAdvance(caption()) + labelMetrics.horizontalAdvance(m_label);
    // The warning icon adds 14 + 6 = 20 pixels. An active chip with a caption of 50 and a label of
    // 40 is 90 + 2 × 12 = 114 wide.
    if (!m_active)
        width += kChipIcon + kChipIconGap;
    const qreal height = qMax(captionMetrics.height(), labelMetrics.height());
    return QSize(int(std::ceil(width + 2 * kChipPadX)), int(std::ceil(height + 2 * kChipPadY)));
}

// A light theme with an inactive Ctrl+K gives the key "1 0 Ctrl+K". The label is filled in last,
// so a percent sign and digit inside it cannot be taken for a placeholder.
void ShortcutChip::paintEvent(QPaintEvent *)
{
    // The label and state are in the key; the colours follow the theme.
    const QString key = QStringLiteral("%1 %2 %3")
                            .arg(VesperPalette::of(this).isLight ? 1 : 0)
                            .arg(m_active ? 1 : 0)
                            .arg(m_label);
    QPainter p(this);
    m_picture.draw(p, *this, key, [this](QPainter &painter) { paintChip(painter); });
}

void ShortcutChip::paintChip(QPainter &p) const
{
    const VesperPalette &colors = VesperPalette::of(this);
    const QColor warning = colors.warning();
    // The half-pixel inset keeps the 1-pixel outline inside the widget. At a height of 28 the
    // shape is 27 high with a radius of 13.5, which makes the ends half circles.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = bounds.height() / 2;

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_active ? colors.outline : withAlpha(warning, 0.5), 1));
    p.setBrush(m_active ? colors.faintFill : withAlpha(warning, 0.08));
    p.drawRoundedRect(bounds, radius, radius);

    const QFont captionFont = chipCaptionFont();
    const QFont labelFont = chipLabelFont(!m_active);
    const QFontMetricsF captionMetrics(captionFont);
    const qreal midY = height() / 2.0;
    // Both texts sit on this baseline, taken from the caption's font, so they line up although
    // their fonts differ.
    const qreal baseline = midY + (captionMetrics.ascent() - captionMetrics.descent()) / 2;
    // x moves right past each part in turn. The parts and their widths repeat those in sizeHint();
    // a part added only here would run out of the chip.
    qreal x = kChipPadX;
    if (!m_active) {
        p.setPen(warning);
        p.setFont(materialIconFont(kChipIcon));
        p.drawText(QRectF(x, midY - kChipIcon / 2, kChipIcon, kChipIcon), Qt::AlignCenter,
                   materialIcon(u"warning_amber"));
        x += kChipIcon + kChipIconGap;
    }
    p.setPen(colors.textMuted);
    p.setFont(captionFont);
    p.drawText(QPointF(x, baseline), caption());
    x += captionMetrics.horizontalAdvance(caption());
    p.setPen(m_active ? colors.accent : warning);
    p.setFont(labelFont);
    p.drawText(QPointF(x, baseline), m_label);
}

RoundIconButton::RoundIconButton(const QString &icon, const QString &tooltip,
                                 std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_ripple(new Ripple(this))
{
    setFixedSize(32, 32);
    setToolTip(tooltip);
    // The button shows nothing but an icon, so the tooltip also serves as its name.
    setAccessibleName(tooltip);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint when the pointer enters or leaves, which the hover tint relies on.
    setAttribute(Qt::WA_Hover);
    // The connection keeps the callback, and an empty one is ignored.
    connect(this, &QAbstractButton::clicked, this, [fn = std::move(onPressed)] {
        if (fn)
            fn();
    });
}

void RoundIconButton::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addEllipse(QRectF(rect()));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The layers go from bottom to top: disc, tint, ripple, focus ring, icon. The icon comes last
    // so that nothing dims it.
    p.setPen(QPen(colors.outline, 1));
    p.setBrush(colors.faintFill);
    p.drawEllipse(circle);
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        // Pressing wins over hovering, so a held button gets the stronger tint.
        p.setBrush(withAlpha(colors.accent, isDown() ? 0.12 : 0.08));
        p.drawEllipse(circle);
    }
    m_ripple->paint(p, shape, colors.accent);
    if (keyboardFocus(this)) {
        p.setPen(QPen(colors.accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    p.setPen(colors.accent);
    p.setFont(materialIconFont(16));
    p.drawText(QRectF(rect()), Qt::AlignCenter, materialIcon(m_icon));
}

void RoundIconButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_ripple->press(event->position());
    // The base class tracks the pressed state that leads to clicked, so it must see the event too.
    QAbstractButton::mousePressEvent(event);
}

void RoundIconButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The ripple is released before the base class runs, because that call can emit clicked and so
    // run the callback.
    if (event->button() == Qt::LeftButton)
        m_ripple->release();
    QAbstractButton::mouseReleaseEvent(event);
}

void RoundIconButton::keyPressEvent(QKeyEvent *event)
{
    // Adds Return and Enter to the keys the base class handles. Repeats are passed on, so a held
    // key clicks once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        // A key has no position, so the ripple starts at the centre, (16, 16), and is let go at
        // once.
        m_ripple->press(QRectF(rect()).center());
        m_ripple->release();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QuietLink::QuietLink(const QString &text, std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent)
{
    // Text and font are stored in the base class, and sizeHint() and paintEvent() read them back
    // from there.
    setText(text);
    setFont(urbanistFont(12, 500));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [fn = std::move(onPressed)] {
        if (fn)
            fn();
    });
}

QSize QuietLink::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Leaves 8 pixels at each side and 5 above and below: a text of 60 × 15 gives 76 × 25.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 16)),
                 int(std::ceil(metrics.height() + 10)));
}

void QuietLink::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    // The tint and the ring share this shape; its inset of 1 keeps the ring's 2-pixel pen inside
    // the widget.
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = shape.height() / 2;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(colors.textMuted, isDown() ? 0.12 : 0.08));
        p.drawRoundedRect(shape, radius, radius);
    }
    if (keyboardFocus(this)) {
        p.setPen(QPen(colors.accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(shape, radius, radius);
    }
    p.setPen(colors.textMuted);
    p.setFont(font());
    p.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

void QuietLink::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter click once per press, and other keys go on to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace pictarra::app
