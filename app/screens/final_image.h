#pragma once

#include "app/models/annotation.h"
#include "app/services/png_encoder.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <stdexcept>

namespace pictarra::app {

class QuickclipCaptureScreen;

// What the delivered picture is made of, taken from the editor at the moment an output runs.
struct FinalImageSource
{
    QImage image; // the frozen monitor in physical pixels
    QRectF selection; // the committed region, in the window's logical pixels
    QSizeF screenSize; // the window's logical size
    AnnotationList annotations; // committed only, in window coordinates
};

// There is nothing to deliver: no picture, no region, or a region off the picture.
class FinalImageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the editor shows now; none without a picture or a committed region.
std::optional<FinalImageSource> finalImageSource(const QuickclipCaptureScreen &screen);

// The region at the picture's full physical resolution with the annotations drawn over it.
// The window's logical size maps onto the picture's pixels with a factor per axis; the region is
// cut to the picture, and its size in pixels is rounded half away from zero. Annotations are
// scaled by the horizontal factor and cut at the picture's edge. Throws FinalImageError.
QImage composeFinal(const FinalImageSource &source);

// The picture of composeFinal as PNG: painted a band at a time while the bands are compressed on
// every core, so that it never exists whole. Throws FinalImageError or PngEncodeError.
QByteArray encodeFinal(const FinalImageSource &source, const PngEncodeOptions &options = {});

// encodeFinal off the UI thread; resumes on the caller's thread with the bytes.
// Throws FinalImageError or PngEncodeError.
QCoro::Task<QByteArray> renderFinal(FinalImageSource source);

} // namespace pictarra::app
