#pragma once

#include <QColor>
#include <QLineF>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QTransform>
#include <array>
#include <vector>

class QPainter;

namespace pictarra::app::scrim {

// The scrim's look.
inline constexpr QRgb kDim = 0xFF04141A;
inline constexpr double kDimAlpha = 0.55;
inline constexpr QRgb kGlow = 0xFF1F97B0;
inline constexpr double kGlowAlpha = 0.6;
inline constexpr double kGlowWidth = 5;
inline constexpr double kGlowSigma = 6;
inline constexpr double kOutlineWidth = 1.5;
inline constexpr double kOutlineWhiteAlpha = 0.85;
inline constexpr QRgb kOutlineTeal = 0xFF3FBCC9;
inline constexpr double kDash = 4; // dashes and gaps alike

QColor dimColor();

// Each edge of `rect` on its own, from its first corner going clockwise: dash, gap, dash... with
// the last piece cut at the edge's end. Dashes outside `visible` are left out.
std::array<std::vector<QLineF>, 4> outlineDashes(const QRectF &rect, const QRectF &visible);

// The following take a painter that draws in device pixels (see drawInDevicePixels) and
// `device`, the logical-to-device transform of the canvas, which only scales and translates (the
// caller checks); `rect` is the selection in logical coordinates. Each draws only inside `visible`
// (device pixels) and blends every pixel once, through unscaled images, which the raster engine
// copies row by row without its span pipeline.

// The dimming and the glow in the bands along the selection's edges, where they vary. Returns the
// device rectangle beyond which there is only plain dimming (everything inside it that lies
// outside the bands is inside the selection and untouched).
QRect paintEdgeBands(QPainter &painter, const QTransform &device, const QRectF &rect,
                     const QRect &visible);

// The two-colour dashed outline, each edge composed into one strip.
void paintOutlineStrips(QPainter &painter, const QTransform &device, const QRectF &rect,
                        const QRect &visible);

} // namespace pictarra::app::scrim
