#include "app/theme/image_filters.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pictarra::app {
namespace {

// The spread of a blurred single bright column: the variance of its profile is sigma squared.
double measuredSigma(qreal sigma)
{
    const int width = 201;
    QImage image(width, 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // A bright band a few pixels wide keeps 8-bit rounding from eating the faint tails; its own
    // variance (w^2 - 1) / 12 is taken off below.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = width / 2 - 2; x <= width / 2 + 2; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    }
    gaussianBlur(image, sigma);
    double sum = 0, weighted = 0;
    for (int x = 0; x < width; ++x) {
        const double v = qRed(image.pixel(x, 1));
        const double d = x - width / 2;
        sum += v;
        weighted += v * d * d;
    }
    return std::sqrt(weighted / sum - (5.0 * 5.0 - 1) / 12);
}

TEST(ImageFilters, BlurSpreadMatchesSigmaOnBothPaths)
{
    // 1.5 runs the exact kernel, 3.5 and 8 the three box blurs. Rounding to 8 bits per pass
    // loses a little of the faint tails.
    for (qreal sigma : { 1.5, 3.5, 8.0 }) {
        SCOPED_TRACE(sigma);
        EXPECT_NEAR(measuredSigma(sigma), sigma, 0.04 * sigma);
    }
}

TEST(ImageFilters, BlurKeepsFlatAreasAndEdgesRepeat)
{
    QImage flat(40, 30, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(0x20, 0x80, 0xC0));
    QImage blurred = flat;
    gaussianBlur(blurred, 6);
    // Beyond the edges the edge pixel repeats, so nothing darkens towards the border.
    for (QPoint p : { QPoint(0, 0), QPoint(39, 29), QPoint(20, 15), QPoint(0, 29) })
        EXPECT_EQ(blurred.pixel(p), flat.pixel(p)) << p.x() << "," << p.y();
}

TEST(ImageFilters, SaturationFollowsTheColourMatrix)
{
    // Rows of the matrix for factor 1.3 with the Rec. 709 weights.
    const double m[3][3] = { { 1.23622, -0.21456, -0.02166 },
                             { -0.06378, 1.08544, -0.02166 },
                             { -0.06378, -0.21456, 1.27834 } };
    for (QRgb colour : { qRgb(0x40, 0x80, 0xC0), qRgb(200, 40, 90), qRgb(90, 90, 90) }) {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setPixel(0, 0, colour);
        saturate(image, 1.3);
        const double in[3] = { double(qRed(colour)), double(qGreen(colour)),
                               double(qBlue(colour)) };
        const int out[3] = { qRed(image.pixel(0, 0)), qGreen(image.pixel(0, 0)),
                             qBlue(image.pixel(0, 0)) };
        for (int row = 0; row < 3; ++row) {
            const double expected =
                std::clamp(m[row][0] * in[0] + m[row][1] * in[1] + m[row][2] * in[2], 0.0, 255.0);
            EXPECT_NEAR(out[row], expected, 1.0) << "row " << row << " of " << std::hex << colour;
        }
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
    }
}

TEST(ImageFilters, SaturationKeepsTranslucentPixelsPremultiplied)
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgba(10, 120, 20, 128)); // premultiplied values
    saturate(image, 1.3);
    const QRgb out = image.pixel(0, 0);
    EXPECT_EQ(qAlpha(out), 128);
    EXPECT_LE(qGreen(out), 128) << "a channel may not exceed alpha";
}

} // namespace
} // namespace pictarra::app
