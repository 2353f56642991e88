/*
 * Measures and paints text in a single style, with its own line stepping instead of the font's.
 * Size hints, height for width and wrapped or plain painting all go through forEachLine(), so
 * measured and drawn line breaks agree; elided text is drawn apart as one line. Colours are
 * functions of the palette, called during painting, so a palette change needs only a repaint.
 */
#include "app/controls/chrome/styled_text.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace pictarra::app {

namespace {

// QTextLayout breaks lines only at its own line separators.
QString withLineSeparators(QString text)
{
    // One character replaces one, so the text keeps its length.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Lays `text` out in lines no wider than `width` (unbounded when negative) and calls `line` for
// each with its natural width.
template<class Fn>
void forEachLine(const QString &text, const QFont &font, qreal width, bool wrap, Fn line)
{
    QTextLayout layout(withLineSeparators(text), font);
    QTextOption option;
    // ManualWrap breaks only at the separators. The other mode prefers word boundaries but splits
    // a word too long for the line.
    option.setWrapMode(wrap && width >= 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                          : QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        // Without a width, a line gets one column more than the text has characters, so it can end
        // only at a separator or at the end of the text.
        if (wrap && width >= 0)
            l.setLineWidth(width);
        else
            l.setNumColumns(int(text.size()) + 1);
        line(layout, l);
    }
    layout.endLayout();
}

} // namespace

ThemeColor themeColor(QColor VesperPalette::*named)
{
    // Keeps the member pointer, not a colour, so each call reads from whichever palette it is
    // given.
    return [named](const VesperPalette &colors) { return colors.*named; };
}

ThemeColor headingColor()
{
    return [](const VesperPalette &colors) {
        return colors.isLight ? colors.text : QColor(Qt::white);
    };
}

ThemeColor warningColor()
{
    return [](const VesperPalette &colors) { return colors.warning(); };
}

StyledText::StyledText(const QString &text, Options options, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_options(std::move(options))
{
    setFont(m_options.font);
    // Wrapped and elided texts can be squeezed by a layout, whereas plain text holds its natural
    // width.
    QSizePolicy policy(m_options.wrap || m_options.elide ? QSizePolicy::Preferred
                                                         : QSizePolicy::Fixed,
                       QSizePolicy::Fixed);
    policy.setHeightForWidth(m_options.wrap);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void StyledText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // A new text may have a different size hint, and the layout must ask for it again; a repaint
    // alone would leave the old geometry.
    updateGeometry();
    update();
}

qreal StyledText::lineHeight() const
{
    const QFontMetricsF metrics(m_options.font);
    // A multiple needs a font sized in pixels, because pixelSize() is -1 for one sized in points.
    // At 15 pixels, 1.4 gives a step of 21.
    if (m_options.lineHeight > 0)
        return m_options.lineHeight * m_options.font.pixelSize();
    return metrics.height();
}

QSizeF StyledText::layoutSize(qreal width) const
{
    qreal widest = 0;
    int lines = 0;
    forEachLine(m_text, m_options.font, width, m_options.wrap, [&](QTextLayout &, QTextLine &line) {
        widest = qMax(widest, line.naturalTextWidth());
        ++lines;
    });
    // An empty text still takes up one line, so its widget does not collapse to zero height.
    return { widest, qMax(1, lines) * lineHeight() };
}

QSize StyledText::sizeHint() const
{
    const QSizeF size = layoutSize(-1);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

QSize StyledText::minimumSizeHint() const
{
    // Zero width lets a layout shrink the text freely. The height is one line when eliding,
    // otherwise that of the unwrapped lines; what wrapping adds comes from heightForWidth().
    if (m_options.wrap || m_options.elide)
        return QSize(0, int(std::ceil(m_options.elide ? lineHeight() : layoutSize(-1).height())));
    return sizeHint();
}

int StyledText::heightForWidth(int width) const
{
    return int(std::ceil(layoutSize(width).height()));
}

void StyledText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_options.color(VesperPalette::of(this)));
    p.setFont(m_options.font);
    const QFontMetricsF metrics(m_options.font);
    const qreal step = lineHeight();
    // Extra line height is shared above and below the glyphs.
    const qreal lead = (step - (metrics.ascent() + metrics.descent())) / 2;
    const qreal blockHeight = m_options.wrap ? heightForWidth(width()) : layoutSize(-1).height();
    qreal y = 0;
    if (m_options.alignment & Qt::AlignVCenter)
        y = (height() - blockHeight) / 2;
    else if (m_options.alignment & Qt::AlignBottom)
        y = height() - blockHeight;

    // Each line is aligned by its own width: in a widget 200 wide, a line of 120 starts at 40 when
    // centred and at 80 when right-aligned.
    auto xFor = [&](qreal lineWidth) {
        if (m_options.alignment & Qt::AlignHCenter)
            return (width() - lineWidth) / 2;
        if (m_options.alignment & Qt::AlignRight)
            return width() - lineWidth;
        return 0.0;
    };

    if (m_options.elide) {
        const QString shown = metrics.elidedText(m_text, Qt::ElideRight, width());
        // drawText() takes the baseline, hence the ascent added to the top of the line.
        p.drawText(QPointF(xFor(metrics.horizontalAdvance(shown)), y + lead + metrics.ascent()),
                   shown);
        return;
    }
    forEachLine(m_text, m_options.font, width(), m_options.wrap,
                [&](QTextLayout &, QTextLine &line) {
                    // A line with glyphs from a fallback font may have a larger ascent than the
                    // main font. Taking the line's own ascent off puts every baseline at the same
                    // place within its step.
                    const qreal top = y + lead + metrics.ascent() - line.ascent();
                    line.draw(&p, QPointF(xFor(line.naturalTextWidth()) - line.x(), top));
                    y += step;
                });
}

void StyledText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

} // namespace pictarra::app
