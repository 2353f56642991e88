/*
 * Checks how close a point must come to a mark to hit it, and the point-to-segment distance on its
 * own. The expected reach is half the drawn line width plus 6 px, measured from the line for
 * strokes, lines and arrows and from the box edges for rectangles, ellipses and diamonds; a
 * stamp's reach is half its size plus 6. Tables hold points just inside and just outside these
 * limits, and a loop compares them with the answers. The text test takes its box from the
 * painter's own layout, so drawing and hitting must agree on one size.
 */
#include "app/controls/annotation/annotation_hit_test.h"
#include "app/controls/annotation/annotation_painter.h"

#include <gtest/gtest.h>

namespace pictarra::app {
namespace {

constexpr QRgb kRed = 0xFFFF1F1F;

// Keeps start and end as given, without sorting them, so a test can build a box dragged towards
// its upper left. At the default width of 4 the hit distance is 4 / 2 + 6 = 8.
Annotation shape(ShapeKind kind, ShapeFill fill, QPointF start, QPointF end, double width = 4)
{
    return ShapeAnnotation { kRed, width, kind, fill, start, end };
}

Annotation stroke(std::vector<QPointF> points, bool highlighter = false, double width = 4)
{
    return FreehandAnnotation { kRed, width, std::move(points), highlighter };
}

TEST(AnnotationHitTest, TableOfMarksAndPoints)
{
    // The radius is 36 / 2 + 6 = 24, and the limit itself still hits. The point 16 px off on both
    // axes is 22.6 px away, so it is inside.
    const Annotation stamp36 = StampAnnotation { kRed, 0, StampKind::check, { 100, 100 }, 36 };
    const Annotation openBox =
        shape(ShapeKind::rectangle, ShapeFill::none, { 100, 100 }, { 200, 200 });
    // Starts at the lower right corner. Its centre is hit only if the corners are put in order
    // before the box is tested.
    const Annotation filledBox =
        shape(ShapeKind::rectangle, ShapeFill::solid, { 200, 200 }, { 100, 100 });
    const Annotation tintedBox =
        shape(ShapeKind::rectangle, ShapeFill::tint, { 100, 100 }, { 200, 200 });
    // The open ellipse and diamond are expected to hit at the corners of their box, far from the
    // drawn outline: the test is on the box's edge band, not on the curve.
    const Annotation openEllipse =
        shape(ShapeKind::ellipse, ShapeFill::none, { 100, 100 }, { 200, 200 });
    const Annotation openDiamond =
        shape(ShapeKind::diamond, ShapeFill::none, { 100, 100 }, { 200, 200 });
    // The 8 px bands from opposite sides overlap in a 10 px box, so there is no hole left and the
    // centre hits although the box has no fill.
    const Annotation tinyBox =
        shape(ShapeKind::rectangle, ShapeFill::none, { 100, 100 }, { 110, 110 });
    const Annotation dot = stroke({ { 100, 100 } });
    const Annotation pen = stroke({ { 0, 100 }, { 100, 100 }, { 200, 100 } });
    // A highlighter is drawn four times as wide as its nominal width, so the reach is 4 · 4 / 2 +
    // 6 = 14, against 8 for the pen.
    const Annotation highlighter = stroke({ { 0, 100 }, { 200, 100 } }, true);
    const Annotation empty = stroke({});
    const Annotation pointLine = shape(ShapeKind::line, ShapeFill::none, { 50, 50 }, { 50, 50 });
    const Annotation arrow = shape(ShapeKind::arrow, ShapeFill::solid, { 0, 0 }, { 200, 0 });
    // Here the reach is 9 / 2 + 6 = 10.5, which shows that it follows the line width.
    const Annotation thickLine =
        shape(ShapeKind::doubleArrow, ShapeFill::none, { 0, 0 }, { 0, 100 }, 9);

    struct Case
    {
        const char *what;
        // Refers to the marks declared above, which must therefore outlive the table.
        const Annotation &annotation;
        QPointF point;
        bool hit;
    };
    const Case cases[] = {
        { "stamp 36: 24 px from its centre", stamp36, { 124, 100 }, true },
        { "stamp 36: 24.01 px from its centre", stamp36, { 124.01, 100 }, false },
        { "stamp 36: diagonally inside the radius", stamp36, { 116, 116 }, true },
        { "open box: on its edge", openBox, { 100, 150 }, true },
        { "open box: 8 px inside its right edge", openBox, { 192, 150 }, true },
        { "open box: 7.9 px inside its left edge", openBox, { 107.9, 150 }, true },
        { "open box: 9 px inside its edge", openBox, { 109, 150 }, false },
        { "open box: centre", openBox, { 150, 150 }, false },
        { "open box: 7.9 px outside its left edge", openBox, { 92.1, 150 }, true },
        { "open box: 8 px outside its left edge (box is closed on the left)",
          openBox,
          { 92, 150 },
          true },
        { "open box: 8 px outside its right edge (open on the right)",
          openBox,
          { 208, 150 },
          false },
        { "open box: 8.1 px outside its left edge", openBox, { 91.9, 150 }, false },
        { "filled box, drawn backwards: centre", filledBox, { 150, 150 }, true },
        { "tinted box: centre", tintedBox, { 150, 150 }, true },
        { "filled box: 7.9 px outside", filledBox, { 207.9, 150 }, true },
        { "open ellipse: corner of its box", openEllipse, { 100, 100 }, true },
        { "open ellipse: centre", openEllipse, { 150, 150 }, false },
        { "open diamond: corner of its box", openDiamond, { 199, 199 }, true },
        { "10 px open box at width 4: centre", tinyBox, { 105, 105 }, true },
        { "10 px open box at width 4: outside its grown box", tinyBox, { 118.5, 105 }, false },
        { "one-point stroke: 8 px away", dot, { 100, 108 }, true },
        { "one-point stroke: 8.01 px away", dot, { 100, 108.01 }, false },
        { "pen w 4: 8 px from its line", pen, { 150, 108 }, true },
        { "pen w 4: 8.01 px from its line", pen, { 150, 91.99 }, false },
        { "pen w 4: beyond its last point", pen, { 207, 100 }, true },
        { "highlighter w 4: 14 px from its line", highlighter, { 100, 114 }, true },
        { "highlighter w 4: 14.01 px from its line", highlighter, { 100, 114.01 }, false },
        { "stroke without points", empty, { 0, 0 }, false },
        { "zero-length line: 8 px from its point", pointLine, { 58, 50 }, true },
        { "zero-length line: 8.01 px from its point", pointLine, { 50, 58.01 }, false },
        { "arrow: on its shaft", arrow, { 100, 3 }, true },
        { "arrow: the tip of a head's wing is not tested", arrow, { 181, 9.5 }, false },
        { "double arrow w 9: 10.5 px from its line", thickLine, { 10.5, 50 }, true },
        { "double arrow w 9: 10.6 px from its line", thickLine, { -10.6, 50 }, false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(annotationHitTest(c.annotation, c.point), c.hit) << c.what;
}

TEST(AnnotationHitTest, TextIsHitWithinItsLaidOutBoxGrownBySix)
{
    const TextAnnotation text { kRed, 0, { 50, 40 }, QStringLiteral("Hello there"), 22 };
    const QSizeF size = AnnotationPainter::textLayout(text).size();
    // The points below rely on this minimum size: y = 50 and x = 60 must lie within the box, so
    // that each miss comes from the other coordinate alone.
    ASSERT_GT(size.width(), 60);
    ASSERT_GT(size.height(), 20);
    const double right = 50 + size.width();
    const double bottom = 40 + size.height();
    const Annotation annotation = text;
    EXPECT_TRUE(annotationHitTest(annotation, { 50 + size.width() / 2, 40 + size.height() / 2 }));
    // The grown box starts at 50 − 6 = 44 and 40 − 6 = 34 and includes that corner; its right and
    // bottom limits are excluded, as the misses at + 6 show.
    EXPECT_TRUE(annotationHitTest(annotation, { 44, 34 }));
    EXPECT_FALSE(annotationHitTest(annotation, { 43.9, 50 }));
    EXPECT_TRUE(annotationHitTest(annotation, { right + 5.9, bottom + 5.9 }));
    EXPECT_FALSE(annotationHitTest(annotation, { right + 6, 50 }));
    EXPECT_FALSE(annotationHitTest(annotation, { 60, bottom + 6 }));
}

TEST(AnnotationHitTest, DistanceToSegment)
{
    struct Case
    {
        QPointF p, a, b;
        double distance;
    };
    // In the last row the nearest point is the segment's middle, (0, 10), so the distance is √(10²
    // + 10²). The row with equal ends has no direction to project on and must fall back to the
    // distance between two points.
    const Case cases[] = {
        { { 5, 3 }, { 0, 0 }, { 10, 0 }, 3 }, // beside the segment
        { { -3, 4 }, { 0, 0 }, { 10, 0 }, 5 }, // before its start
        { { 13, -4 }, { 0, 0 }, { 10, 0 }, 5 }, // past its end
        { { 3, 4 }, { 0, 0 }, { 0, 0 }, 5 }, // a point
        { { 10, 0 }, { -10, 0 }, { 10, 20 }, std::sqrt(200.0) }, // across a diagonal
    };
    for (const Case &c : cases)
        EXPECT_NEAR(distanceToSegment(c.p, c.a, c.b), c.distance, 1e-9);
}

} // namespace
} // namespace pictarra::app
