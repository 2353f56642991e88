/*
 * Draws the product name in two colours, as a widget or straight onto another painter. Both routes
 * meet in paint(), which keeps finished images and calls drawLayout() only when none fits, while
 * measure() supplies the size for the hint, the image and the vertical centring. The caches are
 * function statics shared by all instances and take no lock, so calls have to stay on one thread.
 */
#include "app/controls/chrome/brand_wordmark.h"

#include "app/theme/app_fonts.h"
#include "app/theme/vesper_palette.h"

#include <QCache>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace pictarra::app {

namespace {

const QString kName = QStringLiteral("PICTARRA");
constexpr int kLeadLetters = 4; // PICT; ARRA takes the accent

QFont wordmarkFont(qreal size)
{
    return outfitFont(size, 800, 0.08 * size);
}

// One layout for the whole name keeps the kerning across the colour change.
void layOut(QTextLayout &layout)
{
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Far wider than the name, so it stays on one line; measure() reads the natural width instead.
    line.setLineWidth(1e6);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
}

} // namespace

BrandWordmark::BrandWordmark(qreal size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSizeF BrandWordmark::measure(qreal size)
{
    static QHash<qreal, QSizeF> sizes;
    if (auto it = sizes.constFind(size); it != sizes.constEnd())
        return *it;
    QTextLayout layout(kName, wordmarkFont(size));
    layOut(layout);
    const QTextLine line = layout.lineAt(0);
    const QSizeF measured(line.naturalTextWidth(), line.height());
    sizes.insert(size, measured);
    return measured;
}

QSize BrandWordmark::sizeHint() const
{
    const QSizeF size = measure(m_size);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void BrandWordmark::paint(QPainter &painter, QPointF origin, qreal size, const QColor &lead,
                          const QColor &accent)
{
    // Laid out and drawn once per look: the window bar repaints with every background frame.
    static QCache<QString, QImage> pictures(2 * 1024 * 1024);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The origin is left out because it doesn't change the pixels; the ratio counts because the
    // image is sized in device pixels.
    const QString key =
        QStringLiteral("%1/%2/%3/%4").arg(size).arg(lead.rgba()).arg(accent.rgba()).arg(dpr);
    if (const QImage *picture = pictures.object(key)) {
        painter.drawImage(origin, *picture);
        return;
    }
    const QSizeF natural = measure(size);
    // Rounded up so that no edge is cut: a natural width of 100.4 at ratio 1.5 needs 150.6 pixels
    // and gets 151.
    auto *picture = new QImage(
        QSize(int(std::ceil(natural.width() * dpr)), int(std::ceil(natural.height() * dpr))),
        QImage::Format_ARGB32_Premultiplied);
    picture->setDevicePixelRatio(dpr);
    picture->fill(Qt::transparent);
    {
        // Applies the image's ratio, so drawLayout() works in logical units; the block ends this
        // painter before the image is used.
        QPainter p(picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        drawLayout(p, size, lead, accent);
    }
    // Drawn before the insert, which hands the picture to the cache: one that costs more than the
    // limit is deleted there at once.
    painter.drawImage(origin, *picture);
    pictures.insert(key, picture, int(picture->sizeInBytes()));
}

void BrandWordmark::drawLayout(QPainter &painter, qreal size, const QColor &lead,
                               const QColor &accent)
{
    QTextLayout layout(kName, wordmarkFont(size));
    QTextCharFormat leadFormat;
    leadFormat.setForeground(lead);
    QTextCharFormat accentFormat;
    accentFormat.setForeground(accent);
    // Each range is a start and a length: four letters from 0, then 8 - 4 = 4 letters from 4.
    layout.setFormats({ { 0, kLeadLetters, leadFormat },
                        { kLeadLetters, int(kName.size()) - kLeadLetters, accentFormat } });
    layOut(layout);
    layout.draw(&painter, QPointF(0, 0));
}

void BrandWordmark::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF natural = measure(m_size);
    const QPointF origin(0, (height() - natural.height()) / 2);
    paint(p, origin, m_size, colors.isLight ? colors.text : QColor(Qt::white), colors.accent);
}

} // namespace pictarra::app
