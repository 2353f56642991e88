/*
 * Lays out the window's top bar and paints its glass, and draws the logo and wordmark shown in it.
 * The constructor picks one of brand, tab bar or title and arranges it between the leading button
 * and the actions. Painting asks the blur for the backdrop and falls back to a plain fill; the
 * outcome also decides what opaqueRegion reports.
 */
#include "app/controls/chrome/app_window_bar.h"

#include "app/controls/chrome/brand_wordmark.h"
#include "app/theme/app_fonts.h"
#include "app/theme/vesper_palette.h"
#include "plugins/assets/asset_path.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <cmath>

namespace pictarra::app {

namespace {

constexpr qreal kBarBlur = 14;
constexpr int kLogoSize = 24;
constexpr qreal kLogoRadius = 6;
constexpr int kLogoGap = 9;
constexpr qreal kWordmarkSize = 15;

// Loaded on the first call and kept for the life of the program. If loading fails the image is
// null, and BrandLockup paints the wordmark alone.
const QImage &appLogo()
{
    static const QImage logo(plugins::assetPath(QStringLiteral("assets/images/app_logo.png")));
    return logo;
}

// A sideways-scrolling holder for the tab bar, see-through so the bar's glass shows.
QScrollArea *scrollingTabs(QWidget *tabBar)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the tab bar be stretched to the width of the viewport when there is room to spare.
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(tabBar);
    // setWidget makes its widget opaque: the bar's glass must show through the tabs.
    tabBar->setAutoFillBackground(false);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return scroll;
}

} // namespace

AppWindowBar::AppWindowBar(Content content, QWidget *parent)
    : QWidget(parent)
    , m_blur(kBarBlur)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Widgets placed in this layout become children of the bar and are deleted with it.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 6, 1); // the bottom pixel is the hairline
    row->setSpacing(0);
    if (content.leading) {
        row->addWidget(content.leading, 0, Qt::AlignVCenter);
        row->addSpacing(4);
    } else {
        row->addSpacing(18);
    }
    if (content.showBrand) {
        row->addWidget(new BrandLockup, 0, Qt::AlignVCenter);
    } else if (content.tabBar) {
        row->addWidget(scrollingTabs(content.tabBar), 1);
    } else {
        auto *title = new QLabel(content.title);
        title->setFont(outfitFont(15, 600));
        title->setForegroundRole(QPalette::WindowText);
        row->addWidget(title, 0, Qt::AlignVCenter);
    }
    // The tab bar already takes the spare width through its stretch of 1. The brand and the title
    // do not, so this space pushes the actions to the right edge.
    if (content.showBrand || !content.tabBar)
        row->addStretch(1);
    for (QWidget *action : content.actions)
        row->addWidget(action, 0, Qt::AlignVCenter);
}

BackdropSource::Picture AppWindowBar::backdropPicture()
{
    // Children of the bar can find it with findBackdrop, and then blur the bar's own glass rather
    // than what lies behind the window's content.
    return m_blur.lastPicture();
}

QRegion AppWindowBar::opaqueRegion() const
{
    // Without a blurred picture there is only `glassFill`, and an enabled graphics effect on the
    // bar or a parent may change how it is drawn, so neither case is reported as opaque.
    return m_blur.shown() && drawnAtFullOpacity(this) ? QRegion(rect()) : QRegion();
}

void AppWindowBar::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    QPainter p(this);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    // The blur already has `glassFill` laid into its picture, so the fill is only applied here
    // when there is no backdrop; doing both would tint twice.
    if (!m_blur.paint(p, this, shape, colors.glassFill))
        p.fillRect(rect(), colors.glassFill);
    p.fillRect(QRect(0, height() - 1, width(), 1), colors.hairline);
    paintOverhangs(p, this);
}

BrandLockup::BrandLockup(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BrandLockup::sizeHint() const
{
    // Rounded up so that a fractional wordmark size is not cut off at the edge.
    const QSizeF mark = BrandWordmark::measure(kWordmarkSize);
    return QSize(kLogoSize + kLogoGap + int(std::ceil(mark.width())),
                 qMax(kLogoSize, int(std::ceil(mark.height()))));
}

void BrandLockup::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF logo(0, (height() - kLogoSize) / 2.0, kLogoSize, kLogoSize);
    if (!appLogo().isNull()) {
        QPainterPath rounded;
        rounded.addRoundedRect(logo, kLogoRadius, kLogoRadius);
        const qreal dpr = devicePixelRatioF();
        // Scaled once per device pixel ratio: a 256-pixel source drawn at 24 would alias.
        static QImage scaled;
        // Shared by all lockups. It starts at 0, which no real ratio equals, so the first paint
        // makes the copy: 24 pixels wide at ratio 1, 36 at 1.5.
        static qreal scaledFor = 0;
        if (scaledFor != dpr) {
            scaled = appLogo().scaled(
                QSize(int(std::lround(kLogoSize * dpr)), int(std::lround(kLogoSize * dpr))),
                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaledFor = dpr;
        }
        QBrush brush(scaled);
        // Scales first and moves second: at ratio 1.5 the 36-pixel copy shrinks to 24 units and
        // then goes to the logo's corner. In the other order the offset would be scaled too.
        brush.setTransform(QTransform::fromScale(1 / dpr, 1 / dpr) *
                           QTransform::fromTranslate(logo.left(), logo.top()));
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        p.drawPath(rounded);
    }
    const QSizeF mark = BrandWordmark::measure(kWordmarkSize);
    BrandWordmark::paint(p, QPointF(kLogoSize + kLogoGap, (height() - mark.height()) / 2),
                         kWordmarkSize, colors.isLight ? colors.text : QColor(Qt::white),
                         colors.accent);
}

} // namespace pictarra::app
