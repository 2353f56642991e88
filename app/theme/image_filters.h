#pragma once

#include <QImage>

namespace pictarra::app {

// Blurs `image` in place with a Gaussian of `sigma` pixels in both directions (from sigma 2 on,
// the usual three box blurs that approach it within a few per cent); pixels beyond the edges
// repeat the edge pixel. The image is converted to premultiplied ARGB32 first if needed.
void gaussianBlur(QImage &image, qreal sigma);

// Scales each pixel's saturation by `factor` through the colour matrix with the Rec. 709
// luminance weights (0.2126, 0.7152, 0.0722); alpha is unchanged.
void saturate(QImage &image, qreal factor);

} // namespace pictarra::app
