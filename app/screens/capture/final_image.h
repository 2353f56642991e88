#pragma once

#include "app/models/annotation.h"
#include "app/services/png_encoder.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QRect>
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

// The picture's pixels a region covers: the window's logical size maps onto the picture with a
// factor per axis, each edge is rounded to the nearest whole pixel (halves away from zero), and
// the result is cut to the picture.
QRect finalPixelRect(const QRectF &selection, QSizeF screenSize, QSize imageSize);

// Those pixels of the picture, copied as they are, with the annotations drawn over them. The
// annotations are mapped with the same factors and the same rounded origin, their sizes scaled by
// the horizontal factor, and cut at the picture's edge. Throws FinalImageError.
QImage composeFinal(const FinalImageSource &source);

// The picture of composeFinal as PNG: painted a band at a time while the bands are compressed on
// every core, so that it never exists whole. Throws FinalImageError or PngEncodeError.
QByteArray encodeFinal(const FinalImageSource &source, const PngEncodeOptions &options = {});

// encodeFinal off the UI thread; resumes on the caller's thread with the bytes.
// Throws FinalImageError or PngEncodeError.
QCoro::Task<QByteArray> renderFinal(FinalImageSource source);

} // namespace pictarra::app
