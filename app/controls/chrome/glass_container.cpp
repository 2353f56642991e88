#include "app/controls/chrome/glass_container.h"

#include "app/theme/rounded_border.h"
#include "app/theme/vesper_palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pictarra::app {

GlassContainer::GlassContainer(QWidget *child, Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
    , m_blur(options.blur, kGlassSaturation)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(m_options.padding);
    layout->setSpacing(0);
    setChild(child);
}

void GlassContainer::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    delete m_child;
    m_child = child;
    if (m_child)
        layout()->addWidget(m_child);
}

BackdropSource::Picture GlassContainer::backdropPicture()
{
    return m_blur.lastPicture();
}

QRegion GlassContainer::opaqueRegion() const
{
    if (!m_blur.shown() || !drawnAtFullOpacity(this))
        return {};
    // Whole pixels clear of the rounded corners and of their antialiased edge.
    const int radius = int(std::ceil(qMin(m_options.radius, qMin(width(), height()) / 2.0))) + 1;
    return QRegion(rect().adjusted(radius, 1, -radius, -1)) +
        QRegion(rect().adjusted(1, radius, -1, -radius));
}

void GlassContainer::paintEvent(QPaintEvent *)
{
    const VesperPalette &colors = VesperPalette::of(this);
    // A radius past half the shorter side makes a stadium (Qt would bend each axis on its own).
    const qreal radius = qMin(m_options.radius, qMin(width(), height()) / 2.0);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);

    QPainter p(this);
    // The blurred backdrop with the fill already laid over it: one pass over the panel.
    if (!m_blur.paint(p, this, shape, colors.glassFill)) {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape, colors.glassFill);
    }
    paintRoundedBorder(p, rect(), radius, colors.hairline);
    // Glows stay inside the panel, as its rounded clip would keep them.
    p.setClipPath(shape);
    paintOverhangs(p, this);
}

} // namespace pictarra::app
