// What the recording screen works out around each mark instead of over the whole region: the
// pixels the marks cover (the window's shape where nothing composites it) and the overlay
// picture drawn over the committed marks' kept picture. Both must come out exactly as when worked
// out whole.

#include "app/controls/annotation/annotation_painter.h"
#include "app/screens/recording/desktop_cut_out.h"
#include "app/screens/recording/mark_areas.h"
#include "app/screens/recording/overlay_render.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace pictarra::app;

namespace {

constexpr QRect kRegion(100, 80, 900, 600);

CommittedAnnotation committed(Annotation annotation)
{
    return std::make_shared<const Annotation>(std::move(annotation));
}

Annotation stroke(std::vector<QPointF> points, bool highlighter, double width = 4)
{
    return FreehandAnnotation { 0xFFFF1F1F, width, std::move(points), highlighter };
}

Annotation shape(ShapeKind kind, QPointF start, QPointF end, ShapeFill fill = ShapeFill::none,
                 double width = 4)
{
    return ShapeAnnotation { 0xFF3FBCC9, width, kind, fill, start, end };
}

// Every kind of mark, small and large, inside the region and across its edges.
std::vector<std::pair<const char *, Annotation>> marks()
{
    return {
        { "pen", stroke({ { 300, 300 }, { 340, 320 }, { 420, 310 } }, false) },
        { "highlighter", stroke({ { 200, 200 }, { 600, 220 } }, true, 8) },
        { "a dot", stroke({ { 500, 500 }, { 501, 500 } }, false, 12) },
        { "pen past the left edge", stroke({ { 40, 300 }, { 160, 310 } }, false) },
        { "arrow", shape(ShapeKind::arrow, { 700, 150 }, { 900, 400 }, ShapeFill::none, 12) },
        { "double arrow", shape(ShapeKind::doubleArrow, { 250, 600 }, { 260, 450 }) },
        { "tinted ellipse", shape(ShapeKind::ellipse, { 600, 400 }, { 950, 650 }, ShapeFill::tint) },
        { "diamond past the bottom", shape(ShapeKind::diamond, { 400, 600 }, { 550, 760 }) },
        { "thick line", shape(ShapeKind::line, { 150, 650 }, { 980, 100 }, ShapeFill::none, 16) },
        { "text", TextAnnotation { 0xFF000000, 0, { 450, 120 }, QStringLiteral("Hello there"), 30 } },
        { "stamp", StampAnnotation { 0xFF3FBCC9, 0, StampKind::star, { 800, 560 }, 60 } },
    };
}

QRegion wholeRegionPixels(const AnnotationList &annotations, const std::optional<Annotation> &extra)
{
    return paintedPixels(kRegion, [&](QPainter &painter) {
        for (const CommittedAnnotation &a : annotations)
            AnnotationPainter::paintAnnotation(painter, *a);
        if (extra)
            AnnotationPainter::paintAnnotation(painter, *extra);
    });
}

// The same pixels, however the two regions split them into rectangles.
::testing::AssertionResult samePixels(const QRegion &a, const QRegion &b)
{
    const QRegion differing = a.xored(b);
    if (differing.isEmpty())
        return ::testing::AssertionSuccess();
    const QRect at = differing.boundingRect();
    return ::testing::AssertionFailure() << differing.rectCount() << " rectangles differ, within "
                                         << at.x() << "," << at.y() << " " << at.width() << "x"
                                         << at.height();
}

TEST(RecordingMarks, EachMarksPixelsAndTheirUnionAreThoseOfTheWholeRegion)
{
    AnnotationList all;
    MarkAreas areas;
    for (const auto &[name, mark] : marks()) {
        SCOPED_TRACE(name);
        const QRegion alone = MarkAreas::of(mark, kRegion);
        EXPECT_FALSE(alone.isEmpty());
        EXPECT_TRUE(samePixels(alone, wholeRegionPixels({}, mark)));
        // As the mark being drawn over those drawn before, and then as one of them.
        EXPECT_TRUE(samePixels(areas.committed(all, kRegion) + alone, wholeRegionPixels(all, mark)));
        all.push_back(committed(mark));
        EXPECT_TRUE(samePixels(areas.committed(all, kRegion), wholeRegionPixels(all, std::nullopt)));
        ASSERT_TRUE(areas.boundsOf(all.back(), kRegion).has_value());
        EXPECT_EQ(*areas.boundsOf(all.back(), kRegion), alone.boundingRect());
    }
    // Undone marks leave, redone ones come back.
    const AnnotationList fewer(all.begin(), all.begin() + 3);
    EXPECT_TRUE(samePixels(areas.committed(fewer, kRegion), wholeRegionPixels(fewer, std::nullopt)));
    EXPECT_FALSE(areas.boundsOf(all.back(), kRegion).has_value());
    EXPECT_TRUE(samePixels(areas.committed(all, kRegion), wholeRegionPixels(all, std::nullopt)));
    // Another region: worked out again, inside it.
    const QRect smaller(300, 200, 200, 150);
    EXPECT_TRUE(
        samePixels(areas.committed(all, smaller), wholeRegionPixels(all, std::nullopt) & smaller));
    EXPECT_FALSE(areas.boundsOf(all.front(), kRegion).has_value()) << "bounds of another region";
}

TEST(RecordingMarks, AnOverlayDrawnOverTheKeptPictureIsTheOneDrawnWhole)
{
    OverlayRenderer renderer;
    AnnotationList committedMarks;
    struct Step
    {
        const char *what;
        QRectF region;
        double scale;
    };
    for (const Step &step : { Step { "region at scale 1", QRectF(kRegion), 1.0 },
                              Step { "region at scale 2", QRectF(kRegion), 2.0 },
                              Step { "wider than the overlay takes", QRectF(0, 0, 3000, 700), 2.0 } }) {
        SCOPED_TRACE(step.what);
        for (const auto &[name, mark] : marks()) {
            SCOPED_TRACE(name);
            // The mark while it is drawn, then once it is committed.
            for (const bool drawing : { true, false }) {
                std::optional<Annotation> inProgress;
                if (drawing)
                    inProgress = mark;
                else
                    committedMarks.push_back(committed(mark));
                const OverlayPixels kept =
                    renderer.render(committedMarks, inProgress, step.region, step.scale);
                const OverlayPixels whole =
                    renderOverlay(committedMarks, inProgress, step.region, step.scale);
                ASSERT_EQ(kept.width, whole.width);
                ASSERT_EQ(kept.height, whole.height);
                EXPECT_TRUE(kept.rgba == whole.rgba);
            }
        }
        committedMarks.clear();
    }
}

} // namespace
