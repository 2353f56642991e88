// The delivered picture: the region at the monitor's physical resolution, annotations scaled with
// it and cut at its edge; composed and encoded off the UI thread to the same pixels.
#include "app/screens/capture/final_image.h"
#include "tests/support/await_outcome.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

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

// One-pixel squares: any resampling or shift of them shows in nearly every pixel.
QImage checkerboard(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? kWhite : kBlack);
    return image;
}

TEST(FinalImage, AtEveryScaleTheRegionIsTheFrozenPixelsBetweenItsPhysicalEdges)
{
    // A 1920 x 1080 monitor; the region dragged between physical 333,211 and 777,555, which at
    // fractional scales lies between logical pixels. Its logical edges are what the pointer
    // reported: physical positions divided by the scale.
    const QImage picture = checkerboard({ 1920, 1080 });
    const QRect dragged(QPoint(333, 211), QPoint(776, 554));
    for (double scale : { 1.0, 1.25, 1.5, 1.75, 2.0 }) {
        SCOPED_TRACE(::testing::Message() << "scale " << scale);
        const QSizeF screen(1920 / scale, 1080 / scale);
        const QRectF region(QPointF(333, 211) / scale, QPointF(777, 555) / scale);
        EXPECT_EQ(finalPixelRect(region, screen, picture.size()), dragged);
        const QImage out = composeFinal({ picture, region, screen, {} });
        ASSERT_EQ(out.size(), dragged.size());
        EXPECT_EQ(out.convertToFormat(QImage::Format_RGB32), picture.copy(dragged));
    }
}

TEST(FinalImage, ARegionCutAtThePicturesTopLeftPlacesAnnotationsFromThePicturesEdge)
{
    // The minimum-size rule can push a region past the window's left or top edge; the picture
    // starts at the window's edge and so must the annotations' coordinates.
    struct Case
    {
        const char *name;
        double scale;
        QRectF region;
    };
    const Case cases[] = {
        { "past the left at 100 %", 1.0, { -2, 5, 26, 60 } },
        { "past the top at 100 %", 1.0, { 5, -7, 60, 40 } },
        { "past both at 150 %", 1.5, { -3, -5, 30, 30 } },
    };
    // A white square at window 10,10 to 20,20.
    const ShapeAnnotation square { kWhite,           1,          ShapeKind::rectangle,
                                   ShapeFill::solid, { 10, 10 }, { 20, 20 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QSize imageSize(int(200 * c.scale), int(100 * c.scale));
        const QImage out = composeFinal(
            { filled(imageSize, kBlack), c.region, { 200, 100 }, { committed(square) } });
        // The picture begins at window (max(left, 0), max(top, 0)); the square's edges lie
        // there, give or take its outline.
        const QPointF origin(std::max(0.0, c.region.left()), std::max(0.0, c.region.top()));
        const QPoint first = ((QPointF(10, 10) - origin) * c.scale).toPoint();
        const QPoint last = ((QPointF(20, 20) - origin) * c.scale).toPoint();
        EXPECT_EQ(out.pixel(first + QPoint(2, 2)), kWhite);
        EXPECT_EQ(out.pixel(last - QPoint(3, 3)), kWhite);
        EXPECT_EQ(out.pixel(last + QPoint(2, 2)), kBlack);
        if (first.x() >= 3 && first.y() >= 3) {
            EXPECT_EQ(out.pixel(first - QPoint(3, 3)), kBlack);
        }
    }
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
