/*
 * Draws annotations into a raw RGBA buffer, either from scratch or on top of a cached picture.
 * renderOverlay() caps the scale, allocates a transparent buffer and paints into it.
 * OverlayRenderer keeps such a buffer for the committed marks and paints the stroke in progress
 * onto a copy.
 */
#include "app/screens/recording/overlay_render.h"

#include "app/controls/annotation/shifted_annotation_painter.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pictarra::app {

namespace {

constexpr double kMaxOverlayWidth = 2560;

// Device pixels per logical pixel: as asked, unless the picture would be too wide.
double overlayScale(const QRectF &region, double scale)
{
    // A region 1920 wide asked for at scale 2 gets 2560 / 1920 = 1.33, so the picture is 2560
    // pixels wide and not 3840. The width must not be zero; the callers rule that out first.
    return std::min(scale, kMaxOverlayWidth / region.width());
}

// A transparent picture of `region` at `scale`; empty when there is nothing to draw on.
OverlayPixels blankOverlay(const QRectF &region, double scale)
{
    if (region.isEmpty())
        return {};
    const int width = int(std::lround(region.width() * scale));
    const int height = int(std::lround(region.height() * scale));
    if (width <= 0 || height <= 0)
        return {};
    // Zeroed: transparent.
    return { engine::ByteList(size_t(width) * size_t(height) * 4), width, height };
}

// The image only wraps the overlay's bytes, so they must stay in place until the painter is done.
// Earlier content is kept and painted over.
void paintOnto(OverlayPixels &overlay, const AnnotationList &annotations,
               const std::optional<Annotation> &inProgress, const QRectF &region, double scale)
{
    // Four bytes a pixel leave no padding at the end of a row.
    QImage image(overlay.rgba.data(), overlay.width, overlay.height, overlay.width * 4,
                 QImage::Format_RGBA8888_Premultiplied);
    QPainter painter(&image);
    painter.scale(scale, scale);
    ShiftedAnnotationPainter(annotations, inProgress, region.topLeft()).paint(painter, region.size());
}

} // namespace

OverlayPixels renderOverlay(const AnnotationList &annotations,
                            const std::optional<Annotation> &inProgress, const QRectF &region,
                            double scale)
{
    if (region.isEmpty())
        return {};
    scale = overlayScale(region, scale);
    OverlayPixels overlay = blankOverlay(region, scale);
    if (!overlay.rgba.empty())
        paintOnto(overlay, annotations, inProgress, region, scale);
    return overlay;
}

OverlayPixels OverlayRenderer::render(const AnnotationList &annotations,
                                      const std::optional<Annotation> &inProgress,
                                      const QRectF &region, double scale)
{
    // The scale kept here is the one asked for, before the cap, so it compares like with like.
    if (!m_committed || annotations != m_committedMarks || region != m_region || scale != m_scale) {
        m_committed = renderOverlay(annotations, std::nullopt, region, scale);
        m_committedMarks = annotations;
        m_region = region;
        m_scale = scale;
    }
    OverlayPixels overlay = *m_committed;
    // The same capped scale as the copy was drawn at, or the stroke would not line up with the
    // committed marks.
    if (inProgress && !overlay.rgba.empty())
        paintOnto(overlay, {}, inProgress, region, overlayScale(region, scale));
    return overlay;
}

} // namespace pictarra::app
