#include "app/theme/image_filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pictarra::app {

namespace {

// Kernel weights in 16.16 fixed point, summing to exactly 1 << 16.
std::vector<quint32> gaussianKernel(qreal sigma, int radius)
{
    std::vector<double> weights(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(i * i) / (2 * sigma * sigma));
        weights[size_t(i + radius)] = w;
        sum += w;
    }
    std::vector<quint32> fixed(weights.size());
    quint32 total = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        fixed[i] = quint32(std::lround(weights[i] / sum * 65536.0));
        total += fixed[i];
    }
    fixed[size_t(radius)] += 65536 - total; // rounding slack goes to the centre
    return fixed;
}

// Blurs each row of `src` (width × height) and writes it as a column of `dst` (height × width),
// so running it twice blurs both directions and restores the orientation.
void blurRowsTransposed(const quint32 *src, quint32 *dst, int width, int height,
                        const std::vector<quint32> &kernel, int radius)
{
    std::vector<quint32> row(size_t(width + 2 * radius));
    for (int y = 0; y < height; ++y) {
        const quint32 *line = src + size_t(y) * size_t(width);
        for (int i = 0; i < radius; ++i) {
            row[size_t(i)] = line[0];
            row[size_t(width + radius + i)] = line[width - 1];
        }
        std::copy(line, line + width, row.begin() + radius);
        for (int x = 0; x < width; ++x) {
            quint32 a = 0, r = 0, g = 0, b = 0;
            const quint32 *p = row.data() + x;
            for (int k = 0; k <= 2 * radius; ++k) {
                const quint32 w = kernel[size_t(k)];
                const quint32 px = p[k];
                a += (px >> 24) * w;
                r += ((px >> 16) & 0xff) * w;
                g += ((px >> 8) & 0xff) * w;
                b += (px & 0xff) * w;
            }
            constexpr quint32 half = 1u << 15;
            dst[size_t(x) * size_t(height) + size_t(y)] = (((a + half) >> 16) << 24) |
                (((r + half) >> 16) << 16) | (((g + half) >> 16) << 8) | ((b + half) >> 16);
        }
    }
}

// Three box blurs in a row approach a Gaussian within a few per cent, at a cost that does not
// grow with sigma. Widths per "Fast almost-Gaussian filtering" (Kovesi): n = 3 odd widths whose
// combined variance matches sigma squared.
std::array<int, 3> boxRadii(qreal sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m =
        (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int withLower = int(std::lround(m));
    std::array<int, 3> radii {};
    for (int i = 0; i < n; ++i)
        radii[size_t(i)] = ((i < withLower ? lower : upper) - 1) / 2;
    return radii;
}

// One box blur of radius r along a row of n pixels; beyond the ends the end pixel repeats.
void boxBlurRow(const quint32 *in, quint32 *out, int n, int r)
{
    const int width = 2 * r + 1;
    const quint32 scale = ((1u << 23) + quint32(width) / 2) / quint32(width);
    quint32 a = 0, rs = 0, g = 0, b = 0;
    auto at = [&](int i) { return in[std::clamp(i, 0, n - 1)]; };
    for (int i = -r; i <= r; ++i) {
        const quint32 px = at(i);
        a += px >> 24;
        rs += (px >> 16) & 0xff;
        g += (px >> 8) & 0xff;
        b += px & 0xff;
    }
    constexpr quint32 half = 1u << 22;
    for (int x = 0; x < n; ++x) {
        out[x] = (((a * scale + half) >> 23) << 24) | (((rs * scale + half) >> 23) << 16) |
            (((g * scale + half) >> 23) << 8) | ((b * scale + half) >> 23);
        const quint32 leaving = at(x - r);
        const quint32 entering = at(x + r + 1);
        a += (entering >> 24) - (leaving >> 24);
        rs += ((entering >> 16) & 0xff) - ((leaving >> 16) & 0xff);
        g += ((entering >> 8) & 0xff) - ((leaving >> 8) & 0xff);
        b += (entering & 0xff) - (leaving & 0xff);
    }
}

// Three box blurs along each row of `src` (width × height), written transposed into `dst`.
void boxBlurRowsTransposed(const quint32 *src, quint32 *dst, int width, int height,
                           const std::array<int, 3> &radii)
{
    std::vector<quint32> one(static_cast<size_t>(width));
    std::vector<quint32> two(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        const quint32 *line = src + size_t(y) * size_t(width);
        boxBlurRow(line, one.data(), width, radii[0]);
        boxBlurRow(one.data(), two.data(), width, radii[1]);
        boxBlurRow(two.data(), one.data(), width, radii[2]);
        for (int x = 0; x < width; ++x)
            dst[size_t(x) * size_t(height) + size_t(y)] = one[size_t(x)];
    }
}

// Below this sigma the boxes get too narrow to pass for a Gaussian; the exact kernel is short.
constexpr qreal kBoxBlurFrom = 2.0;

} // namespace

void gaussianBlur(QImage &image, qreal sigma)
{
    if (image.isNull() || sigma <= 0)
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int height = image.height();

    std::vector<quint32> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        std::copy(line, line + width, pixels.begin() + ptrdiff_t(y) * width);
    }
    std::vector<quint32> transposed(pixels.size());
    if (sigma >= kBoxBlurFrom) {
        const std::array<int, 3> radii = boxRadii(sigma);
        boxBlurRowsTransposed(pixels.data(), transposed.data(), width, height, radii);
        boxBlurRowsTransposed(transposed.data(), pixels.data(), height, width, radii);
    } else {
        const int radius = int(std::ceil(3 * sigma));
        const std::vector<quint32> kernel = gaussianKernel(sigma, radius);
        blurRowsTransposed(pixels.data(), transposed.data(), width, height, kernel, radius);
        blurRowsTransposed(transposed.data(), pixels.data(), height, width, kernel, radius);
    }
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        std::copy(pixels.begin() + ptrdiff_t(y) * width, pixels.begin() + ptrdiff_t(y + 1) * width,
                  line);
    }
}

void saturate(QImage &image, qreal factor)
{
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // out = (1 - s) * luminance + s * in, per channel; linear, so premultiplied values work as
    // they are. 16.16 fixed point.
    const int s = int(std::lround(factor * 65536));
    const int lr = int(std::lround((1 - factor) * 0.2126 * 65536));
    const int lg = int(std::lround((1 - factor) * 0.7152 * 65536));
    const int lb = int(std::lround((1 - factor) * 0.0722 * 65536));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 px = line[x];
            const int a = int(px >> 24);
            const int r = int((px >> 16) & 0xff);
            const int g = int((px >> 8) & 0xff);
            const int b = int(px & 0xff);
            const int luma = lr * r + lg * g + lb * b;
            auto channel = [&](int c) {
                return quint32(std::clamp((luma + s * c + (1 << 15)) >> 16, 0, a));
            };
            line[x] = (quint32(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
        }
    }
}

} // namespace pictarra::app
