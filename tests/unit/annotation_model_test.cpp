/*
 * Checks the annotation data model without painting anything: display names, the icon behind each
 * stamp, the sizes that follow from the line width, and the copy that moves a mark into other
 * coordinates. Remapping has two separate inputs, a function for points and a factor for sizes,
 * and the last test gives them different scales to keep the two apart.
 */
#include "app/models/annotation.h"
#include "app/theme/material_icons.h"

#include <gtest/gtest.h>

namespace pictarra::app {
namespace {

TEST(AnnotationModel, DisplayNamesOfShapesAndFills)
{
    const std::pair<ShapeKind, const char *> names[] = {
        { ShapeKind::line, "Line" },
        { ShapeKind::arrow, "Arrow" },
        { ShapeKind::doubleArrow, "Double arrow" },
        { ShapeKind::rectangle, "Rectangle" },
        { ShapeKind::ellipse, "Ellipse" },
        { ShapeKind::diamond, "Diamond" },
    };
    for (const auto &[kind, name] : names)
        EXPECT_EQ(shapeKindName(kind), QString::fromLatin1(name));
    EXPECT_EQ(shapeFillSuffix(ShapeFill::none), QString());
    // The suffix brings its own leading space, so it can be appended to a shape's name as it is:
    // "Rectangle (filled)".
    EXPECT_EQ(shapeFillSuffix(ShapeFill::solid), QStringLiteral(" (filled)"));
    EXPECT_EQ(shapeFillSuffix(ShapeFill::tint), QStringLiteral(" (highlight)"));
}

TEST(AnnotationModel, EveryStampKindHasAGlyphInTheIconFont)
{
    const std::pair<StampKind, const char16_t *> glyphs[] = {
        { StampKind::check, u"check" }, { StampKind::arrow, u"arrow_forward" },
        { StampKind::cross, u"close" }, { StampKind::heart, u"favorite" },
        { StampKind::star, u"star" },   { StampKind::question, u"question_mark" },
    };
    for (const auto &[kind, name] : glyphs) {
        EXPECT_EQ(stampGlyphName(kind), QStringView(name));
        // A correctly spelled name is not enough: it must also lead to a code point, or the stamp
        // would have no glyph to draw.
        EXPECT_TRUE(materialIconCodePoint(stampGlyphName(kind)).has_value()) << int(kind);
    }
}

TEST(AnnotationModel, SizesDerivedFromTheLineWidth)
{
    struct Case
    {
        double width, highlighter, fontSize, stampSize;
    };
    // The rows follow 4w for the highlighter, 2w + 14 for the font and 4w + 20 for the stamp:
    // width 9 gives 36, 32 and 56.
    for (const Case &c : { Case { 2, 8, 18, 28 }, Case { 4, 16, 22, 36 }, Case { 6, 24, 26, 44 },
                           Case { 9, 36, 32, 56 } }) {
        EXPECT_EQ(highlighterWidth(c.width), c.highlighter);
        EXPECT_EQ(textFontSizeFor(c.width), c.fontSize);
        EXPECT_EQ(stampSizeFor(c.width), c.stampSize);
    }
}

// The final picture's mapping: shift by the region's corner, scale by the monitor's factor.
const PointMap kToOutput = [](const QPointF &p) {
    // The axes have different factors, so swapping them, or scaling points by the size factor of
    // 1.5, gives a wrong y: (110, 60) must become (10 · 1.5, 10 · 2) = (15, 20).
    return QPointF((p.x() - 100) * 1.5, (p.y() - 50) * 2);
};

TEST(AnnotationModel, RemapCopiesEveryKindWithMappedPointsAndScaledSizes)
{
    const Annotation shape = ShapeAnnotation { 0xFF112233,      4,           ShapeKind::arrow,
                                               ShapeFill::tint, { 110, 60 }, { 130, 70 } };
    const Annotation stroke =
        FreehandAnnotation { 0x80FFFFFF, 4, { { 100, 50 }, { 102, 51 } }, true };
    const Annotation text = TextAnnotation { 0xFF000000, 0, { 120, 55 }, "Hi", 22 };
    const Annotation stamp = StampAnnotation { 0xFFFF0000, 0, StampKind::star, { 140, 80 }, 36 };

    // std::get throws when the copy holds another kind of annotation, so reading the result also
    // checks that the kind was kept.
    const auto mappedShape = std::get<ShapeAnnotation>(remapAnnotation(shape, kToOutput, 1.5));
    EXPECT_EQ(mappedShape.color, 0xFF112233u);
    EXPECT_EQ(mappedShape.strokeWidth, 6);
    EXPECT_EQ(mappedShape.kind, ShapeKind::arrow);
    EXPECT_EQ(mappedShape.fill, ShapeFill::tint);
    EXPECT_EQ(mappedShape.start, QPointF(15, 20));
    EXPECT_EQ(mappedShape.end, QPointF(45, 40));

    const auto mappedStroke = std::get<FreehandAnnotation>(remapAnnotation(stroke, kToOutput, 1.5));
    EXPECT_EQ(mappedStroke.strokeWidth, 6);
    EXPECT_TRUE(mappedStroke.highlighter);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(mappedStroke.points, (std::vector<QPointF> { { 0, 0 }, { 3, 2 } }));

    const auto mappedText = std::get<TextAnnotation>(remapAnnotation(text, kToOutput, 1.5));
    EXPECT_EQ(mappedText.position, QPointF(30, 10));
    EXPECT_EQ(mappedText.text, QStringLiteral("Hi"));
    // The font size takes the size factor, 22 · 1.5 = 33, while the position goes through the
    // point function.
    EXPECT_EQ(mappedText.fontSize, 33);
    EXPECT_EQ(mappedText.strokeWidth, 0);

    const auto mappedStamp = std::get<StampAnnotation>(remapAnnotation(stamp, kToOutput, 1.5));
    EXPECT_EQ(mappedStamp.kind, StampKind::star);
    EXPECT_EQ(mappedStamp.center, QPointF(60, 60));
    EXPECT_EQ(mappedStamp.size, 54);
    EXPECT_EQ(mappedStamp.color, 0xFFFF0000u);

    // The originals are untouched.
    EXPECT_EQ(std::get<FreehandAnnotation>(stroke).points.front(), QPointF(100, 50));
    EXPECT_EQ(std::get<ShapeAnnotation>(shape).strokeWidth, 4);
}

} // namespace
} // namespace pictarra::app
