#include "plugins/screen/portal_picture.h"

#include "plugins/screen/bilinear_undo.h"

#include <cmath>

namespace pictarra::plugins {

double PortalPicture::pictureScale() const
{
    if (layout.width() < 1 || picture.isNull())
        return 1.0;
    return double(picture.width()) / layout.width();
}

QRect PortalPicture::sourceRect(const QRect &monitor) const
{
    const double k = pictureScale();
    const QPoint offset = monitor.topLeft() - layout.topLeft();
    return QRect(qRound(offset.x() * k), qRound(offset.y() * k), qRound(monitor.width() * k),
                 qRound(monitor.height() * k));
}

QImage PortalPicture::monitorPixels(const QRect &monitor, double scale) const
{
    const QRect source = sourceRect(monitor);
    if (source.isEmpty() || !picture.rect().contains(source))
        return {};
    const QSize own(qRound(monitor.width() * scale), qRound(monitor.height() * scale));
    // One monitor alone fills the whole picture: it is the part, no copy needed.
    QImage part = source == picture.rect() ? picture : picture.copy(source);
    if (part.size() == own)
        return part;
    // Scale 1 beside scale 2, the common mixed layout: the desktop's enlargement is taken back.
    // Any other ratio is only brought to size.
    if (part.size() == own * 2)
        return undoBilinearEnlargement(part, own);
    return part.scaled(own, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace pictarra::plugins
