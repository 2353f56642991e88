/*
 * Supplies the building blocks that screens are put together from: a glass card, a heading text, a
 * status line, an asset picture and a see-through list. StatusLine and ScrollList look up the
 * palette while painting, so their colours follow the theme in force at each repaint. StatusLine
 * measures itself with the same constants it paints with, which keeps the size hint and the
 * drawing in step. ScrollList draws its focus ring on itself, in margins kept free around the
 * viewport.
 */
#include "app/screens/screen_parts.h"

#include "app/controls/chrome/glass_container.h"
#include "app/theme/shadow_painter.h"
#include "app/theme/vesper_palette.h"
#include "app/theme/vesper_style.h"
#include "plugins/assets/asset_path.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace pictarra::app {

namespace {

constexpr qreal kDot = 6;
constexpr qreal kDotGap = 8;
constexpr qreal kDotGlowOpacity = 0.8;
// Also the room kept free around the dot, so that the blur is not cut off at the widget's edge.
constexpr qreal kDotGlowBlur = 8;
// Room around a focusable list's viewport for its focus ring.
constexpr int kRingRoom = 3;

} // namespace

GlassContainer *glassCard(QWidget *content, QMargins padding)
{
    return new GlassContainer(content, { .padding = padding, .radius = 20, .blur = 14 });
}

StyledText *eyebrowText(const QString &text, ThemeColor color)
{
    // Only the font is taken from the light palette; the colour is passed on unresolved, so it is
    // not tied to that theme.
    return new StyledText(
        text, { .font = VesperPalette::light().eyebrow().font, .color = std::move(color) });
}

StatusLine::StatusLine(const QString &text, ThemeColor color, bool glow, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(std::move(color))
    , m_glow(glow)
{
    // With a fixed policy, layouts use sizeHint() as the exact size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize StatusLine::sizeHint() const
{
    // paintEvent() takes this font from the palette in force, so the hint fits only while both
    // themes give it the same metrics.
    const QFontMetricsF metrics(VesperPalette::light().eyebrow().font);
    // Room for the dot's glow to the left.
    const qreal glowRoom = m_glow ? kDotGlowBlur : 0;
    // A text 100 wide needs 6 + 8 + 100 = 114 pixels, or 122 with the glow. The glow also asks for
    // a height of at least 6 + 2 × 8 = 22. Fractions are rounded up so that the last glyph is not
    // clipped.
    return QSize(int(std::ceil(glowRoom + kDot + kDotGap + metrics.horizontalAdvance(m_text))),
                 int(std::ceil(qMax(metrics.height(), kDot + 2 * glowRoom))));
}

void StatusLine::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    const QColor color = m_color(colors);
    const TextStyle eyebrow = colors.eyebrow();
    const QFontMetricsF metrics(eyebrow.font);
    const qreal glowRoom = m_glow ? kDotGlowBlur : 0;
    // At a height of 22 the dot starts at 8, which leaves the blur its 8 pixels above and below.
    const QRectF dot(glowRoom, (height() - kDot) / 2, kDot, kDot);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_glow) {
        // The glow goes down first, so the solid dot covers its middle.
        for (const BoxShadow &shadow : glow(color, kDotGlowOpacity, kDotGlowBlur))
            paintBoxShadow(p, dot, kDot / 2, shadow);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(dot);
    p.setPen(color);
    p.setFont(eyebrow.font);
    // Centres the text on its ascent and descent: with height 22, ascent 12 and descent 4 the
    // baseline is 11 + 4 = 15, and the text spans 3 to 19.
    const qreal baseline = height() / 2.0 + (metrics.ascent() - metrics.descent()) / 2;
    p.drawText(QPointF(dot.right() + kDotGap, baseline), m_text);
}

AssetImage::AssetImage(const QString &assetPath, QSize size, QWidget *parent)
    : QWidget(parent)
    , m_source(plugins::assetPath(assetPath))
    , m_size(size)
{
    setFixedSize(size);
}

void AssetImage::paintEvent(QPaintEvent *)
{
    // An image that could not be loaded leaves the area blank, but the widget keeps its fixed
    // size.
    if (m_source.isNull())
        return;
    const qreal dpr = devicePixelRatioF();
    // The picture is scaled to physical pixels to stay sharp: 64 × 64 at a ratio of 1.5 becomes 96
    // × 96.
    const QSize pixels(int(std::lround(m_size.width() * dpr)),
                       int(std::lround(m_size.height() * dpr)));
    if (m_scaled.size() != pixels) {
        m_scaled = m_source.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Makes those 96 pixels count as 64 again when the picture is measured and drawn below.
        m_scaled.setDevicePixelRatio(dpr);
    }
    QPainter p(this);
    const QSizeF shown = m_scaled.deviceIndependentSize();
    // The aspect ratio is kept, so a picture may be smaller than the widget one way; one 32 wide
    // in 64 gets 16 on each side.
    p.drawImage(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), m_scaled);
}

// m_content must stay declared before m_column, because the layout is built on it.
ScrollList::ScrollList(bool focusable, QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content follows the viewport's width, which is why no horizontal bar is needed.
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    setWidget(m_content);
    // setWidget makes the content opaque; the background must show through it.
    m_content->setAutoFillBackground(false);
    setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
    if (focusable)
        setViewportMargins(kRingRoom, kRingRoom, kRingRoom, kRingRoom);
    // A thin rounded thumb on no track, in the outline colour of the theme in force.
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
        "QScrollBar::handle:vertical { background: palette(mid); border-radius: 3px;"
        " min-height: 32px; margin: 2px 2px 2px 2px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

bool ScrollList::event(QEvent *event)
{
    // The list's own rim, outside the viewport, shows that it has the keyboard.
    if (event->type() == QEvent::Paint && focusPolicy() != Qt::NoFocus) {
        // The window attribute is set when focus moves by keyboard, so a mouse click shows no
        // ring.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(VesperPalette::of(this).accent, 2));
            p.setBrush(Qt::NoBrush);
            // A pen 2 wide on an edge inset by 1 covers the outermost 2 pixels, inside the 3 of
            // kRingRoom.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 20, 20);
        }
        // Nothing is left for the base class to draw, as the frame is off; the viewport and the
        // content get paint events of their own.
        return true;
    }
    return QScrollArea::event(event);
}

void ScrollList::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    // The ring depends on focus, so both focus handlers ask for a repaint.
    update();
}

void ScrollList::focusOutEvent(QFocusEvent *event)
{
    QScrollArea::focusOutEvent(event);
    update();
}

} // namespace pictarra::app
