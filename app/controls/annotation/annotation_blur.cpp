/*
 * Paints a soft, single-coloured shadow of whatever a callback draws. paintBlurred() renders the
 * callback into an alpha mask at device resolution, has gaussianBlurAlpha() blur it, tints the
 * result and draws it back pixel for pixel. The blur is split into a pass along the rows and one
 * along the columns, both using the same fixed-point kernel.
 */
#include "app/controls/annotation/annotation_blur.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace pictarra::app {

namespace {

// Integer weights summing to 1 << 16, from the centre outwards.
std::vector<int> gaussianKernel(double sigma)
{
    // Three sigma hold nearly all of the curve: a sigma of 2 gives a radius of 6 and so 7 weights,
    // the centre included.
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> weights(std::size_t(radius) + 1);
    double sum = 0;
    for (int i = 0; i <= radius; ++i) {
        weights[std::size_t(i)] = std::exp(-(i * i) / (2 * sigma * sigma));
        // Weights off the centre count twice, as each serves a sample on either side.
        sum += i == 0 ? weights[0] : 2 * weights[std::size_t(i)];
    }
    std::vector<int> kernel(weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i)
        kernel[i] = int(std::lround(weights[i] / sum * 65536));
    return kernel;
}

// One pass along `count` lines of `length` samples; `step` walks a line, `stride` the lines.
void blurLines(uchar *data, int count, int length, qsizetype stride, qsizetype step,
               const std::vector<int> &kernel, std::vector<uchar> &line)
{
    const int radius = int(kernel.size()) - 1;
    line.resize(std::size_t(length));
    for (int l = 0; l < count; ++l) {
        uchar *base = data + l * stride;
        // The results overwrite the samples in place, so the pass reads from a copy; otherwise
        // later samples would be blurred from already blurred neighbours.
        for (int i = 0; i < length; ++i)
            line[std::size_t(i)] = base[i * step];
        for (int i = 0; i < length; ++i) {
            int acc = kernel[0] * line[std::size_t(i)];
            for (int k = 1; k <= radius; ++k) {
                const int left = i - k;
                const int right = i + k;
                const int a = left >= 0 ? line[std::size_t(left)] : 0;
                const int b = right < length ? line[std::size_t(right)] : 0;
                acc += kernel[std::size_t(k)] * (a + b);
            }
            // Adding 32768, half of 1 << 16, rounds to nearest. The weights are rounded one by one
            // and may total slightly more than 65536, hence the upper limit.
            base[i * step] = uchar(std::min(255, (acc + 32768) >> 16));
        }
    }
}

} // namespace

void gaussianBlurAlpha(QImage &mask, double sigma)
{
    // Unsuitable input leaves the mask as it is.
    if (sigma <= 0 || mask.isNull() || mask.format() != QImage::Format_Alpha8)
        return;
    const std::vector<int> kernel = gaussianKernel(sigma);
    std::vector<uchar> line;
    uchar *bits = mask.bits();
    const qsizetype stride = mask.bytesPerLine();
    // Rows first, with neighbouring samples one byte apart; then columns, with the two distances
    // swapped. Lines are padded, so a mask 5 pixels wide has 8 bytes per line and the width cannot
    // serve as the distance.
    blurLines(bits, mask.height(), mask.width(), stride, 1, kernel, line);
    blurLines(bits, mask.width(), mask.height(), 1, stride, kernel, line);
}

// If W is the world transform and D all that follows it, deviceTransform() is W * D. The new world
// transform is then the inverse of D, which together with D leaves the identity. The painter stays
// changed, so callers save and restore it.
void drawInDevicePixels(QPainter &painter)
{
    // Undoes all that lies between the painter and the pixels, not just the device's ratio: a
    // widget painted into its window's backing store, or rendered into an image of another
    // ratio, has its offset and scale there as well.
    painter.setWorldTransform(painter.deviceTransform().inverted() * painter.worldTransform());
}

void paintBlurred(QPainter &painter, const QRectF &bounds, double sigma, const QColor &color,
                  const std::function<void(QPainter &)> &draw)
{
    const QTransform device = painter.deviceTransform();
    // Square root of the area scale: at a pixel ratio of 2 the determinant is 4 and the scale 2,
    // so a sigma of 1.5 becomes 3 and the margin 10.
    const double scale = std::sqrt(std::abs(device.determinant()));
    const double deviceSigma = sigma * scale;
    const double margin = std::ceil(3 * deviceSigma) + 1;
    const QRect area =
        device.mapRect(bounds).adjusted(-margin, -margin, margin, margin).toAlignedRect();
    if (area.isEmpty())
        return;

    QImage mask(area.size(), QImage::Format_Alpha8);
    // A new QImage holds uninitialised pixels.
    mask.fill(0);
    {
        // The inner scope ends this painter before the mask's bytes are read and changed.
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        // The shift comes after the device transform, so it counts in device pixels and puts the
        // area's corner at the mask's origin.
        maskPainter.setTransform(device * QTransform::fromTranslate(-area.left(), -area.top()));
        draw(maskPainter);
    }
    gaussianBlurAlpha(mask, deviceSigma);

    QImage tinted(area.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb premultiplied = qPremultiply(color.rgba());
    for (int y = 0; y < area.height(); ++y) {
        const uchar *in = mask.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const uint a = in[x];
            // Scales all four premultiplied channels by the coverage, with rounding: an alpha of
            // 128 under a coverage of 128 gives (16384 + 127) / 255 = 64.
            out[x] = a == 0 ? 0
                            : qRgba((qRed(premultiplied) * a + 127) / 255,
                                    (qGreen(premultiplied) * a + 127) / 255,
                                    (qBlue(premultiplied) * a + 127) / 255,
                                    (qAlpha(premultiplied) * a + 127) / 255);
        }
    }
    painter.save();
    drawInDevicePixels(painter);
    painter.drawImage(area.topLeft(), tinted);
    painter.restore();
}

} // namespace pictarra::app
