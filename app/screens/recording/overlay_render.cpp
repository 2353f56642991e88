#include "app/screens/recording/overlay_render.h"

#include "app/controls/annotation/shifted_annotation_painter.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pictarra::app {

namespace {

constexpr double kMaxOverlayWidth = 2560;

} // namespace

OverlayPixels renderOverlay(const AnnotationList &annotations,
                            const std::optional<Annotation> &inProgress, const QRectF &region,
                            double scale)
{
    if (region.isEmpty())
        return {};
    scale = std::min(scale, kMaxOverlayWidth / region.width());
    const int width = int(std::lround(region.width() * scale));
    const int height = int(std::lround(region.height() * scale));
    if (width <= 0 || height <= 0)
        return {};
    // Zeroed: transparent.
    engine::ByteList pixels(size_t(width) * size_t(height) * 4);
    {
        // Four bytes a pixel leave no padding at the end of a row.
        QImage image(pixels.data(), width, height, width * 4,
                     QImage::Format_RGBA8888_Premultiplied);
        QPainter painter(&image);
        painter.scale(scale, scale);
        ShiftedAnnotationPainter(annotations, inProgress, region.topLeft())
            .paint(painter, region.size());
    }
    return { std::move(pixels), width, height };
}

} // namespace pictarra::app
