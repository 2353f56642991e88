#pragma once

#include "app/models/annotation.h"
#include "engine/encodable_value.h"

#include <QRectF>
#include <optional>

namespace pictarra::app {

// The picture the recorder lays over the recorded region: tightly packed premultiplied RGBA
// rows, width x height.
struct OverlayPixels
{
    engine::ByteList rgba;
    int width = 0;
    int height = 0;
};

// The annotations (held in window coordinates) drawn onto a transparent picture of `region` at
// `scale` device pixels per logical pixel, no wider than the recorder takes. Drawn straight into
// the bytes that are sent: a full-screen overlay is megabytes, and every copy of it shows.
OverlayPixels renderOverlay(const AnnotationList &annotations,
                            const std::optional<Annotation> &inProgress, const QRectF &region,
                            double scale);

// Overlays one after another, as `renderOverlay` draws them: the committed marks' picture is kept
// between them, so while a stroke is drawn only the stroke is drawn again, onto a copy of it.
class OverlayRenderer
{
public:
    OverlayPixels render(const AnnotationList &annotations,
                         const std::optional<Annotation> &inProgress, const QRectF &region,
                         double scale);

private:
    std::optional<OverlayPixels> m_committed;
    AnnotationList m_committedMarks;
    QRectF m_region;
    double m_scale = 0;
};

} // namespace pictarra::app
