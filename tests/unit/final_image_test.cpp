// The delivered picture: the region at the monitor's physical resolution, annotations scaled with
// it and cut at its edge; composed and encoded off the UI thread to the same pixels.
#include "app/screens/final_image.h"
#include "tests/support/await_outcome.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictarra::app {
namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

// A picture whose every pixel says where it is, so a shifted or scaled copy shows.
QImage coordinatePicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + (y / 256)));
    return image;
}

QImage filled(QSize size, QRgb color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

CommittedAnnotation committed(Annotation annotation)
{
    return std::make_shared<const Annotation>(std::move(annotation));
}

// Rows in column x that the white stroke covers at least half.
int coveredRows(const QImage &image, int x)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += qRed(image.pixel(x, y)) >= 128;
    return rows;
}

TEST(FinalImage, SizeFollowsThePictureScalePerAxisRoundedHalfAwayFromZeroAndCutToThePicture)
{
    struct Case
    {
        const char *name;
        QSize image;
        QSizeF screen;
        QRectF selection;
        QSize expected;
    };
    const Case cases[] = {
        { "150 %", { 300, 150 }, { 200, 100 }, { 10, 10, 100, 50 }, { 150, 75 } },
        { "100 %", { 200, 100 }, { 200, 100 }, { 10, 10, 100, 50 }, { 100, 50 } },
        { "x and y differ", { 400, 300 }, { 200, 100 }, { 10, 10, 50, 20 }, { 100, 60 } },
        { "1.5 px rounds up", { 3, 3 }, { 2, 2 }, { 0, 0, 1, 1 }, { 2, 2 } },
        { "2.5 px rounds up", { 5, 5 }, { 2, 2 }, { 0, 0, 1, 1 }, { 3, 3 } },
        { "1.4 px rounds down", { 14, 14 }, { 10, 10 }, { 0, 0, 1, 1 }, { 1, 1 } },
        { "past the right and bottom",
          { 200, 100 },
          { 200, 100 },
          { 150, 80, 100, 50 },
          { 50, 20 } },
        { "before the left", { 200, 100 }, { 200, 100 }, { -20, 0, 50, 10 }, { 30, 10 } },
    };
    for (const Case &c : cases) {
        const QImage out = composeFinal({ filled(c.image, kBlack), c.selection, c.screen, {} });
        EXPECT_EQ(out.size(), c.expected) << c.name;
    }
}

TEST(FinalImage, AtFullScaleTheRegionIsCopiedPixelForPixel)
{
    const QImage picture = coordinatePicture({ 600, 400 });
    const QImage out = composeFinal({ picture, { 37, 21, 300, 200 }, { 600, 400 }, {} });
    ASSERT_EQ(out.size(), QSize(300, 200));
    EXPECT_EQ(out.convertToFormat(QImage::Format_RGB32), picture.copy(37, 21, 300, 200));
}

TEST(FinalImage, OnAScaledMonitorTheRegionKeepsThePhysicalPixels)
{
    // 150 %: a region on whole physical pixels is the same pixels, not a resampling of them.
    const QImage picture = coordinatePicture({ 900, 600 });
    const QImage out = composeFinal({ picture, { 20, 10, 200, 100 }, { 600, 400 }, {} });
    ASSERT_EQ(out.size(), QSize(300, 150));
    EXPECT_EQ(out.convertToFormat(QImage::Format_RGB32), picture.copy(30, 15, 300, 150));
}

TEST(FinalImage, StrokesScaleWithThePictureAndAnnotationsAreCutAtItsEdge)
{
    // A 4 px pen stroke across the region at 150 % is 6 px tall in the picture.
    // It starts left of the region and ends right of it.
    const FreehandAnnotation pen { kWhite, 4, { { 0, 34 }, { 200, 34 } }, false };
    // A filled rectangle reaching past the right and bottom edges.
    const ShapeAnnotation across { kWhite,           2,          ShapeKind::rectangle,
                                   ShapeFill::solid, { 90, 45 }, { 160, 65 } };
    const QImage out = composeFinal({ filled({ 300, 150 }, kBlack),
                                      { 10, 10, 100, 50 },
                                      { 200, 100 },
                                      { committed(pen), committed(across) } });
    ASSERT_EQ(out.size(), QSize(150, 75));

    // The stroke: y 34 maps to (34 - 10) · 1.5 = 36, so rows 33 to 38.
    for (int x : { 0, 40, 110 }) {
        EXPECT_EQ(coveredRows(out, x), 6) << "column " << x;
        EXPECT_EQ(qRed(out.pixel(x, 33)), 255);
        EXPECT_EQ(qRed(out.pixel(x, 38)), 255);
        EXPECT_EQ(qRed(out.pixel(x, 32)), 0);
        EXPECT_EQ(qRed(out.pixel(x, 39)), 0);
    }

    // The rectangle runs to the last column and the bottom row.
    EXPECT_EQ(out.pixel(149, 74), kWhite);
    EXPECT_EQ(out.pixel(130, 60), kWhite);
    EXPECT_EQ(out.pixel(110, 60), kBlack) << "the rectangle starts at x (90 - 10) · 1.5 = 120";
}

TEST(FinalImage, OnTheWorkerThreadTheSamePictureIsEncoded)
{
    // Text and stamps go through fonts, which the worker must draw the same as the UI thread.
    const TextAnnotation text { 0xFFE5484D, 0, { 30, 20 }, QStringLiteral("Pictarra 123"), 22 };
    const StampAnnotation stamp { 0xFF1F97B0, 0, StampKind::star, { 150, 60 }, 40 };
    const ShapeAnnotation arrow { 0xFFFFB454,      3,          ShapeKind::arrow,
                                  ShapeFill::none, { 20, 90 }, { 180, 100 } };
    const FinalImageSource source { coordinatePicture({ 450, 300 }),
                                    { 5, 5, 200, 120 },
                                    { 300, 200 },
                                    { committed(text), committed(stamp), committed(arrow) } };
    const QImage expected = composeFinal(source).convertToFormat(QImage::Format_RGB32);

    const auto outcome = pictarra::testing::waitForOutcome(renderFinal(source));
    ASSERT_TRUE(outcome.value) << outcome.errorText().toStdString();
    const QImage decoded = QImage::fromData(*outcome.value, "PNG");
    ASSERT_EQ(decoded.size(), QSize(300, 180));
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), expected);
    EXPECT_NE(expected, source.image.copy(7, 7, 300, 180)) << "the annotations drew nothing";
}

TEST(FinalImage, NothingToDeliverIsAnError)
{
    const QImage picture = filled({ 100, 100 }, kBlack);
    EXPECT_THROW(composeFinal({ QImage(), { 0, 0, 10, 10 }, { 100, 100 }, {} }), FinalImageError);
    EXPECT_THROW(composeFinal({ picture, { 200, 200, 10, 10 }, { 100, 100 }, {} }),
                 FinalImageError);
    EXPECT_THROW(composeFinal({ picture, { 0, 0, 10, 10 }, { 0, 0 }, {} }), FinalImageError);
    const auto outcome = pictarra::testing::waitForOutcome(
        renderFinal({ picture, { 0, 0, 0, 0 }, { 100, 100 }, {} }));
    EXPECT_FALSE(outcome.value);
    EXPECT_TRUE(outcome.error);
}

TEST(FinalImage, PaintedBandByBandItIsTheWholePictureToThePixel)
{
    // Annotations of every kind across many band edges; a stamp's shadow is blurred.
    const AnnotationList annotations {
        committed(TextAnnotation { 0xFFE5484D, 0, { 30, 21 }, QStringLiteral("Pictarra 123"), 22 }),
        committed(StampAnnotation { 0xFF1F97B0, 0, StampKind::star, { 150, 63 }, 40 }),
        committed(ShapeAnnotation {
            0xFFFFB454, 3, ShapeKind::arrow, ShapeFill::none, { 20, 90.5 }, { 180, 13 } }),
        committed(ShapeAnnotation {
            0xFF30A46C, 5, ShapeKind::ellipse, ShapeFill::solid, { 60, 40 }, { 140, 110 } }),
        committed(
            FreehandAnnotation { 0x80FFE629, 14, { { 10, 10 }, { 90, 70 }, { 200, 115 } }, true }),
    };
    QImage translucent = coordinatePicture({ 300, 200 }).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); y += 2)
        translucent.setPixel(y, y, qRgba(200, 10, 10, 90));
    struct Case
    {
        const char *name;
        FinalImageSource source;
    };
    const Case cases[] = {
        { "full scale",
          { coordinatePicture({ 300, 200 }), { 7, 9, 210, 120 }, { 300, 200 }, annotations } },
        { "150 %, fractional edges",
          { coordinatePicture({ 450, 300 }), { 5.3, 4.7, 200, 120 }, { 300, 200 }, annotations } },
        { "translucent picture", { translucent, { 0, 0, 300, 200 }, { 300, 200 }, annotations } },
        { "no annotations",
          { coordinatePicture({ 300, 200 }), { 1, 2, 250, 150 }, { 300, 200 }, {} } },
    };
    for (const Case &c : cases) {
        const QImage whole = composeFinal(c.source).convertToFormat(QImage::Format_ARGB32);
        for (const int rows : { 1, 7, 64 }) {
            const QByteArray png = encodeFinal(c.source, { 1, 3, rows });
            const QImage decoded =
                QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(decoded.size(), whole.size()) << c.name;
            EXPECT_TRUE(decoded == whole) << c.name << ", bands of " << rows << " rows";
        }
    }
}

} // namespace
} // namespace pictarra::app
