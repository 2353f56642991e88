#pragma once

#include <QColor>
#include <QRectF>
#include <functional>

class QImage;
class QPainter;

namespace pictarra::app {

// A blur radius as shadows are specified, turned into the Gaussian's sigma.
inline double blurRadiusToSigma(double radius)
{
    return radius > 0 ? radius * 0.57735 + 0.5 : 0;
}

// Blurs an 8-bit alpha mask in place with a Gaussian of `sigma` mask pixels; whatever lies
// beyond the mask's edges counts as transparent.
void gaussianBlurAlpha(QImage &mask, double sigma);

// Makes the painter's coordinates the device's own pixels (undoing its device pixel ratio and
// any offset), so that positions taken from deviceTransform() can be drawn at directly, and
// images made at device resolution are drawn without resampling.
void drawInDevicePixels(QPainter &painter);

// Paints the coverage of what `draw` paints, blurred with `sigma` logical pixels, in `color`.
// `bounds` (logical) must hold everything `draw` paints; the blur spreads 3 sigma beyond it.
// The blur runs at device resolution over that small area only.
void paintBlurred(QPainter &painter, const QRectF &bounds, double sigma, const QColor &color,
                  const std::function<void(QPainter &)> &draw);

} // namespace pictarra::app
