/*
 * Paints marks into small images and checks single pixels, ink bounds and centroids against
 * positions worked out by hand. Most tests go through paintOne, which renders one annotation on a
 * plain background; the list, icon, shifted and dashed painters are rendered directly. Expected
 * pixels follow from the rule that pixel n covers n to n + 1, so shapes are placed with edges on
 * whole pixels where an exact colour is compared. Alpha thresholds leave faint edge pixels or
 * shadows out of a measurement.
 */
#include "annotation_test_images.h"

#include "app/controls/annotation/annotation_fonts.h"
#include "app/controls/annotation/annotation_painter.h"
#include "app/controls/cover/dashed_outline_painter.h"
#include "app/controls/annotation/shape_glyph_painter.h"
#include "app/controls/annotation/shifted_annotation_painter.h"

#include <cmath>
#include <gtest/gtest.h>

namespace pictarra::app {
namespace {

using testing::inkBounds;
using testing::isBlank;
using testing::render;

constexpr QRgb kTransparent = 0x00000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlue = 0xFF0000FF;

// The size is in logical units. At a ratio other than 1 the pixels read from the image are device
// pixels, so callers divide measured positions by the ratio.
QImage paintOne(QSize size, QRgb background, const Annotation &annotation, double ratio = 1.0)
{
    return render(
        size, background, [&](QPainter &p) { AnnotationPainter::paintAnnotation(p, annotation); },
        ratio);
}

// Tallest run of well-covered pixels in any column: the width of an arrow's head across the shaft.
int tallestColumn(const QImage &image)
{
    int tallest = 0;
    for (int x = 0; x < image.width(); ++x) {
        // Counts the covered pixels of the column whether or not they touch, so the result is the
        // head's width only while the column crosses a single filled area. With an opaque colour,
        // 160 stands for about 63 % coverage.
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            count += qAlpha(image.pixel(x, y)) >= 160;
        tallest = std::max(tallest, count);
    }
    return tallest;
}

TEST(AnnotationPainter, ArrowHeadIsTheSmallerOfItsFixedSizeAndAShareOfTheLength)
{
    struct Case
    {
        double length;
        ShapeKind kind;
        double head; // 3w + 10 = 22 at w 4, or half / 30 % of the length
    };
    // At length 20 the share wins: half is 10 for one head, 30 % is 6 for two. At 200 the shares
    // are 100 and 60, so the fixed 22 wins. The expected spans are about 8.2, 4.9 and 17.9 px,
    // each above the shaft's own 4 px.
    for (const Case c :
         { Case { 20, ShapeKind::arrow, 10 }, Case { 20, ShapeKind::doubleArrow, 6 },
           Case { 200, ShapeKind::arrow, 22 }, Case { 200, ShapeKind::doubleArrow, 22 } }) {
        const QImage image =
            paintOne({ 260, 100 }, kTransparent,
                     ShapeAnnotation {
                         kBlue, 4, c.kind, ShapeFill::none, { 30, 50 }, { 30 + c.length, 50 } });
        // The head's base spans 2 · head · sin(0.42) across the shaft.
        EXPECT_NEAR(tallestColumn(image), std::max(4.0, 2 * c.head * std::sin(0.42)), 1.0)
            << c.length << " " << int(c.kind);
        // The tip ends at the end point (its last pixel is barely covered); the tail is the
        // shaft's round cap, 2 px behind the start, or a second tip.
        const QRect ink = inkBounds(image, 160);
        // The end point lies on the boundary between two pixels: for length 20 it is x = 50, so
        // the last pixel that can hold ink is 49, and 48 is accepted because the point is so thin.
        const int tip = int(30 + c.length);
        EXPECT_LE(ink.right(), tip - 1);
        EXPECT_GE(ink.right(), tip - 2);
        if (c.kind == ShapeKind::arrow) {
            EXPECT_EQ(ink.left(), 28);
        } else {
            EXPECT_GE(ink.left(), 30);
            EXPECT_LE(ink.left(), 31);
        }
    }
}

TEST(AnnotationPainter, ZeroLengthArrowsDrawNothing)
{
    // Without a length there is no direction for a head, and a round cap on the shaft would leave
    // a dot; neither may show.
    for (const ShapeKind kind : { ShapeKind::arrow, ShapeKind::doubleArrow }) {
        EXPECT_TRUE(isBlank(paintOne(
            { 60, 60 }, kTransparent,
            ShapeAnnotation { kBlue, 9, kind, ShapeFill::solid, { 30, 30 }, { 30, 30 } })));
    }
}

TEST(AnnotationPainter, HighlighterIsFourTimesWideAt35PercentWhateverTheColoursAlpha)
{
    // The alphas differ widely but must give the same result: the colour's own alpha is replaced
    // by 35 %, not multiplied with it.
    for (const QRgb color : { 0xFFFF0000u, 0x40FF0000u, 0x01FF0000u }) {
        // A stroke that crosses itself: the crossing must not be darker.
        const QImage image = paintOne(
            { 120, 120 }, kTransparent,
            FreehandAnnotation { color,
                                 4,
                                 { { 20, 60 }, { 100, 60 }, { 100, 20 }, { 60, 20 }, { 60, 100 } },
                                 true });
        int covered = 0;
        // Column 40 meets only the first segment. Its 4 · 4 = 16 px band around y = 60 runs from
        // 52 to 68, on whole pixels, so 16 rows are covered and none of them partly.
        for (int y = 0; y < 120; ++y) {
            const QRgb pixel = image.pixel(40, y);
            if (qAlpha(pixel) == 0)
                continue;
            ++covered;
            EXPECT_EQ(qAlpha(pixel), 89) << y; // round(0.35 · 255)
        }
        EXPECT_EQ(covered, 16) << std::hex << color;
        // Painting the segments one over the other would give 1 − 0.65² = 58 % here, an alpha of
        // about 147 instead of 89.
        EXPECT_EQ(qAlpha(image.pixel(60, 60)), 89) << "crossing";
    }
}

TEST(AnnotationPainter, FillsOfBoxedShapes)
{
    struct Case
    {
        ShapeFill fill;
        QRgb centre;
    };
    // 28 % of blue over white: 255 · (1 − 71/255) = 184 in red and green.
    for (const Case c : { Case { ShapeFill::none, kWhite }, Case { ShapeFill::solid, kBlue },
                          Case { ShapeFill::tint, 0xFFB8B8FF } }) {
        // The corners are given in reverse, so the fill and outline must also work for a box
        // dragged towards its upper left.
        const QImage image = paintOne(
            { 100, 100 }, kWhite,
            ShapeAnnotation { kBlue, 4, ShapeKind::rectangle, c.fill, { 80, 80 }, { 20, 20 } });
        const QRgb centre = image.pixel(50, 50);
        EXPECT_NEAR(qRed(centre), qRed(c.centre), 1) << int(c.fill);
        EXPECT_NEAR(qBlue(centre), qBlue(c.centre), 1) << int(c.fill);
        // The outline is opaque over the fill: 4 px centred on the edge at x = 20.
        EXPECT_EQ(image.pixel(18, 50), kBlue);
        EXPECT_EQ(image.pixel(21, 50), kBlue);
        // The outline covers x from 18 to 22, that is pixels 18 to 21. Pixel 22 is the first one
        // inside and must already show the plain fill, or the background when there is none.
        EXPECT_EQ(image.pixel(22, 50), c.fill == ShapeFill::none ? kWhite : image.pixel(50, 50));
    }
}

TEST(AnnotationPainter, EllipseAndDiamondFollowTheirBox)
{
    const QImage ellipse = paintOne(
        { 100, 100 }, kTransparent,
        ShapeAnnotation { kBlue, 2, ShapeKind::ellipse, ShapeFill::solid, { 10, 20 }, { 90, 80 } });
    // Half of the 2 px outline lies outside the box, so ink runs from 9 to 91 and from 19 to 81.
    // QRect built from two points includes the second one, hence 90 and 80.
    EXPECT_EQ(inkBounds(ellipse), QRect(QPoint(9, 19), QPoint(90, 80)));
    EXPECT_EQ(qAlpha(ellipse.pixel(12, 22)), 0); // the box's corner is outside the oval
    const QImage diamond = paintOne(
        { 100, 100 }, kTransparent,
        ShapeAnnotation { kBlue, 2, ShapeKind::diamond, ShapeFill::solid, { 10, 20 }, { 90, 80 } });
    EXPECT_EQ(diamond.pixel(50, 50), kBlue);
    // Inside the box but outside the diamond: measured from the centre, the point is at 24.5 / 40
    // + 19.5 / 30 ≈ 1.26, and the edge is at 1.
    EXPECT_EQ(qAlpha(diamond.pixel(25, 30)), 0);
    EXPECT_EQ(diamond.pixel(50, 22), kBlue); // near the top vertex at the box's centre line
}

TEST(AnnotationPainter, OnePointStrokesAndEmptyStrokesShowNothing)
{
    EXPECT_TRUE(
        isBlank(paintOne({ 40, 40 }, kTransparent, FreehandAnnotation { kBlue, 9, {}, false })));
    // A stroke needs a second point to become visible, although the hit test does answer for a
    // stroke of one point.
    EXPECT_TRUE(isBlank(paintOne({ 40, 40 }, kTransparent,
                                 FreehandAnnotation { kBlue, 9, { { 20, 20 } }, false })));
}

// The centroid of the glyph's colour; the shadow is black and does not count.
QPointF glyphCentre(const QImage &image)
{
    // Weights each pixel's middle, hence the + 0.5, by its green value. This needs a stamp colour
    // with green in it.
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double g = qGreen(image.pixel(x, y));
            sum += g;
            sx += g * (x + 0.5);
            sy += g * (y + 0.5);
        }
    }
    // Without any green there is nothing to divide by. The point (−1, −1) lies outside the image,
    // so a comparison with a real position fails.
    return sum > 0 ? QPointF(sx / sum, sy / sum) : QPointF(-1, -1);
}

TEST(AnnotationPainter, StampIsCentredWhereItWasPlacedAtEverySize)
{
    // Without the icon font there is no glyph to measure, so the test stops here instead of
    // reporting a failure for each size.
    ASSERT_FALSE(stampFontFamily().isEmpty()) << "icon font not found next to the program";
    for (const double ratio : { 1.0, 1.5 }) {
        for (const double size : { 28.0, 36.0, 45.5, 56.0, 84.0 }) {
            // Lies off the whole pixels on purpose of the check: rounding to a device pixel may
            // move the glyph by up to half a pixel, and the tolerance of 0.55 leaves a little for
            // measuring.
            const QPointF centre(70.25, 60.5);
            const QImage image =
                paintOne({ 140, 120 }, kTransparent,
                         StampAnnotation { 0xFF00FF00, 0, StampKind::cross, centre, size }, ratio);
            const QPointF found = glyphCentre(image) / ratio;
            // Unscaled glyphs are placed on whole device pixels: half a pixel at most.
            EXPECT_NEAR(found.x(), centre.x(), 0.55) << size << " at " << ratio;
            EXPECT_NEAR(found.y(), centre.y(), 0.55) << size << " at " << ratio;
            // The glyph grows with the size: the cross's arms span 13.2 / 24 of it.
            const QRect glyph = inkBounds(image, 128);
            // The threshold of 128 keeps the shadow out, whose alpha stays at or below 115. At
            // size 36 the cross should be about 36 · 0.55 = 19.8 px wide.
            EXPECT_NEAR(glyph.width() / ratio / size, 0.55, 0.04) << size << " at " << ratio;
        }
    }
}

TEST(AnnotationPainter, StampCastsA45PercentBlackShadow)
{
    const QImage image =
        paintOne({ 100, 100 }, kTransparent,
                 StampAnnotation { 0xFF00FF00, 0, StampKind::heart, { 50, 50 }, 56 });
    int shadow = 0, strongest = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const QRgb p = image.pixel(x, y);
            // Black with some alpha is shadow alone; where the green glyph contributes, the green
            // value is above zero.
            if (qGreen(p) == 0 && qAlpha(p) > 0) {
                ++shadow;
                strongest = std::max(strongest, qAlpha(p));
            }
        }
    }
    EXPECT_GT(shadow, 100);
    EXPECT_LE(strongest, 115); // 0.45 · 255
    EXPECT_GT(strongest, 40);
}

TEST(AnnotationPainter, TextInkStaysInsideTheBoxTheEraserHits)
{
    for (const double fontSize : { 22.0, 33.0, 27.5 }) {
        // The text has letters that go below the baseline and a position at a half pixel. Ink may
        // start in pixel 12, since that pixel contains x = 12.5.
        const TextAnnotation text { kBlue, 0, { 12.5, 8 }, QStringLiteral("Edit Wjg"), fontSize };
        const QImage image = paintOne({ 300, 80 }, kTransparent, text);
        const QRect ink = inkBounds(image, 60);
        const QSizeF box = AnnotationPainter::textLayout(text).size();
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.left(), 12);
        EXPECT_GE(ink.top(), 8);
        EXPECT_LE(ink.right(), 12.5 + box.width());
        EXPECT_LE(ink.bottom(), 8 + box.height());
        // Guards the other direction: a box far wider than its text would pass the checks above,
        // but the ink must fill more than 80 % of it.
        EXPECT_GT(ink.width(), box.width() * 0.8);
    }
}

TEST(AnnotationPainter, TextIsBold)
{
    // Measures the same word directly with the font's metrics, giving a width to compare the
    // painter's layout with.
    auto advanceAt = [](int weight) {
        QFont font(annotationTextFamily());
        font.setPixelSize(22);
        font.setWeight(QFont::Weight(weight));
        return QFontMetricsF(font).horizontalAdvance(QStringLiteral("Annotate"));
    };
    const TextAnnotation text { kBlue, 0, { 0, 0 }, QStringLiteral("Annotate"), 22 };
    EXPECT_DOUBLE_EQ(AnnotationPainter::textLayout(text).size().width(), advanceAt(QFont::Bold));
    // Shows that the family really has different widths for the two weights; if they were equal,
    // the comparison above could not tell bold from normal.
    EXPECT_NE(advanceAt(QFont::Bold), advanceAt(QFont::Normal));
}

TEST(AnnotationPainter, PaintsItsListInOrder)
{
    const AnnotationList list {
        std::make_shared<const Annotation>(ShapeAnnotation {
            kBlue, 2, ShapeKind::rectangle, ShapeFill::solid, { 10, 10 }, { 50, 50 } }),
        std::make_shared<const Annotation>(ShapeAnnotation {
            0xFFFF0000, 2, ShapeKind::rectangle, ShapeFill::solid, { 30, 30 }, { 70, 70 } }),
    };
    const AnnotationPainter painter(list);
    const QImage image = render({ 80, 80 }, kTransparent, [&](QPainter &p) {
        painter.paint(p, { 80, 80 });
    });
    EXPECT_EQ(image.pixel(20, 20), kBlue);
    EXPECT_EQ(image.pixel(40, 40), 0xFFFF0000); // later on top
    // A painter with the very same list still asks to be repainted, unlike the icon and outline
    // painters below, which compare their settings.
    EXPECT_TRUE(painter.shouldRepaint(AnnotationPainter(list)));
}

TEST(ShapeGlyphPainter, DrawsTheShapeAcrossTheIcon)
{
    const ShapeGlyphPainter line(ShapeKind::line, ShapeFill::none, kBlue);
    const QImage diagonal = render({ 50, 50 }, kTransparent, [&](QPainter &p) {
        line.paint(p, { 50, 50 });
    });
    // From lower left (6, 44) to upper right (44, 6).
    EXPECT_GT(qAlpha(diagonal.pixel(7, 42)), 128);
    EXPECT_GT(qAlpha(diagonal.pixel(42, 7)), 128);
    EXPECT_EQ(qAlpha(diagonal.pixel(8, 8)), 0);

    // The outline adds 0.9 px on each side, so ink runs from 5.1 to 44.9 across and from 9.1 to
    // 40.9 down. The outermost pixels are 90 % covered and pass the threshold of 128.
    const ShapeGlyphPainter box(ShapeKind::rectangle, ShapeFill::solid, kBlue);
    const QImage boxed = render({ 50, 50 }, kTransparent, [&](QPainter &p) {
        box.paint(p, { 50, 50 });
    });
    // (6, 10) to (44, 40), with a 1.8 px outline.
    EXPECT_EQ(inkBounds(boxed, 128), QRect(QPoint(5, 9), QPoint(44, 40)));

    // Equal settings need no repaint; the three checks after it change the fill, the kind and the
    // colour one at a time.
    EXPECT_FALSE(
        box.shouldRepaint(ShapeGlyphPainter(ShapeKind::rectangle, ShapeFill::solid, kBlue)));
    EXPECT_TRUE(box.shouldRepaint(ShapeGlyphPainter(ShapeKind::rectangle, ShapeFill::tint, kBlue)));
    EXPECT_TRUE(box.shouldRepaint(ShapeGlyphPainter(ShapeKind::ellipse, ShapeFill::solid, kBlue)));
    EXPECT_TRUE(
        box.shouldRepaint(ShapeGlyphPainter(ShapeKind::rectangle, ShapeFill::solid, kWhite)));
}

TEST(ShiftedAnnotationPainter, MovesWindowCoordinatesToTheRegionAndDrawsTheDraftOnTop)
{
    const AnnotationList list { std::make_shared<const Annotation>(ShapeAnnotation {
        kBlue, 2, ShapeKind::rectangle, ShapeFill::solid, { 110, 60 }, { 130, 80 } }) };
    // With the offset of (100, 50) taken away, the listed box covers 10 to 30 and the draft 20 to
    // 40 on both axes. Unshifted, both would lie outside the 60 px image.
    const ShiftedAnnotationPainter painter(
        list,
        ShapeAnnotation {
            0xFFFF0000, 2, ShapeKind::rectangle, ShapeFill::solid, { 120, 70 }, { 140, 90 } },
        QPointF(100, 50));
    const QImage image = render({ 60, 60 }, kTransparent, [&](QPainter &p) {
        painter.paint(p, { 60, 60 });
    });
    EXPECT_EQ(image.pixel(12, 12), kBlue);
    // Both boxes cover this pixel, so its colour tells which was painted last.
    EXPECT_EQ(image.pixel(25, 25), 0xFFFF0000);
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
}

TEST(DashedOutlinePainter, DashesRunRoundTheCornersInTealOrAmber)
{
    struct Case
    {
        bool paused;
        QRgb color;
    };
    for (const Case c : { Case { false, 0xFF3FBCC9 }, Case { true, 0xFFFFB454 } }) {
        const DashedOutlinePainter painter(c.paused);
        // 32 × 20: the contour is 104 long; dashes at 0, 14, 28 (turning the top-right corner)...
        const QImage image = render({ 32, 20 }, kTransparent, [&](QPainter &p) {
            painter.paint(p, { 32, 20 });
        });
        EXPECT_EQ(image.pixel(3, 0), c.color);
        EXPECT_EQ(qAlpha(image.pixel(10, 0)), 0); // gap from 8 to 14
        EXPECT_EQ(image.pixel(29, 0), c.color); // dash 28..36: 28..32 on top...
        EXPECT_EQ(image.pixel(31, 2), c.color); // ...and 0..4 down the right edge
        // About 38.5 along the contour, in the gap from 36 to 42. If the pattern started afresh at
        // the corner, an 8 px dash would cover this pixel.
        EXPECT_EQ(qAlpha(image.pixel(31, 6)), 0);
        EXPECT_EQ(qAlpha(image.pixel(16, 10)), 0); // nothing inside
        EXPECT_EQ(painter.shouldRepaint(DashedOutlinePainter(!c.paused)), true);
        EXPECT_EQ(painter.shouldRepaint(DashedOutlinePainter(c.paused)), false);
    }
}

} // namespace
} // namespace pictarra::app
