/*
 * Paints known pictures onto a magenta canvas and reads the pixels back, to check both what must
 * be painted and what must stay as it was. The first test uses a picture of exactly the canvas's
 * device size at several pixel ratios. The second uses a picture that is too small, then a null
 * one.
 */
#include "annotation_test_images.h"

#include "app/controls/cover/frozen_image_painter.h"

#include <gtest/gtest.h>

namespace pictarra::app {
namespace {

using testing::render;

// Opaque magenta, which pattern() cannot produce here: red 255 with green 0 needs x = 255, y = 0,
// and there blue is 1785 & 255 = 249.
constexpr QRgb kUntouched = 0xFFFF00FF;

// Neighbouring pixels differ in red or green, so a copy that is off by one pixel fails the
// comparison.
QImage pattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x * 7 + y * 13) & 0xFF));
    }
    return image;
}

TEST(FrozenImagePainter, CopiesThePicturePixelForPixelOverTheDirtyRegionOnly)
{
    const QSize logical(200, 120);
    const QRegion dirty = QRegion(10, 10, 50, 30) + QRegion(101, 55, 33, 61);
    for (const double ratio : { 1.0, 1.25, 1.5, 2.0 }) {
        SCOPED_TRACE(ratio);
        const QImage picture = pattern(logical * ratio);
        const QImage shown = render(
            logical, kUntouched,
            [&](QPainter &p) { FrozenImagePainter(picture).paint(p, QSizeF(logical), dirty); },
            ratio);
        ASSERT_EQ(shown.size(), picture.size());
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                // Takes the pixel's centre back to logical units. At ratio 1.25 the edge x = 101
                // falls inside device pixel 126, whose centre maps to 101.2 and so counts as
                // dirty.
                const QPointF at((x + 0.5) / ratio, (y + 0.5) / ratio);
                if (dirty.contains(QPoint(int(at.x()), int(at.y())))) {
                    ASSERT_EQ(shown.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
                } else if (!dirty.boundingRect().adjusted(-1, -1, 1, 1).contains(at.toPoint())) {
                    // Reached only beyond a one-pixel margin around the bounding rectangle; the
                    // gap between the two dirty rectangles is not compared.
                    ASSERT_EQ(shown.pixel(x, y), kUntouched) << x << "," << y;
                }
            }
        }
    }
}

TEST(FrozenImagePainter, APictureOfAnotherSizeIsStretchedAndNoPictureIsBlack)
{
    const QSize logical(200, 120);
    QImage small(100, 60, QImage::Format_RGB32);
    small.fill(Qt::green);
    small.setPixel(99, 59, qRgb(0, 0, 255));
    const QRegion all(0, 0, 200, 120);
    const QImage stretched = render(logical, kUntouched, [&](QPainter &p) {
        FrozenImagePainter(small).paint(p, QSizeF(logical), all);
    });
    EXPECT_EQ(stretched.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(stretched.pixel(199, 119), qRgb(0, 0, 255));
    // Doubling turns source pixel (99, 59) into the block from (198, 118) to (199, 119). Exact
    // blue in both corners means no smoothing with the green around it.
    EXPECT_EQ(stretched.pixel(198, 118), qRgb(0, 0, 255));

    const QImage none = render(logical, kUntouched, [&](QPainter &p) {
        FrozenImagePainter(QImage()).paint(p, QSizeF(logical), QRegion(20, 20, 10, 10));
    });
    EXPECT_EQ(none.pixel(25, 25), qRgb(0, 0, 0));
    EXPECT_EQ(none.pixel(5, 5), kUntouched);
}

} // namespace
} // namespace pictarra::app
