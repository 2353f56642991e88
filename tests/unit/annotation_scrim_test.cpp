#include "annotation_test_images.h"

#include "app/controls/cover/scrim_painter.h"

#include <QPaintEngine>
#include <gtest/gtest.h>

namespace pictarra::app {
namespace {

using testing::render;

constexpr QRgb kGrey = 0xFF808080;

// Grey under 0xFF04141A at alpha 0.55 (140 / 255).
QRgb dimmedGrey()
{
    auto mix = [](int under, int over) {
        return int(std::lround(under * (1 - 140 / 255.0) + over * 140 / 255.0));
    };
    return qRgb(mix(0x80, 0x04), mix(0x80, 0x14), mix(0x80, 0x1A));
}

bool near(QRgb a, QRgb b, int tolerance = 1)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
        std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
        std::abs(qBlue(a) - qBlue(b)) <= tolerance && qAlpha(a) == qAlpha(b);
}

QImage scrim(QSize size, std::optional<QRectF> rect, double ratio = 1.0, QRgb background = kGrey)
{
    const ScrimPainter painter(rect);
    return render(
        size, background, [&](QPainter &p) { painter.paint(p, QSizeF(size)); }, ratio);
}

TEST(ScrimPainter, WithoutARectangleDimsEverythingEvenly)
{
    for (const double ratio : { 1.0, 1.5 }) {
        const QImage image = scrim({ 120, 80 }, std::nullopt, ratio);
        const QRgb first = image.pixel(0, 0);
        EXPECT_TRUE(near(first, dimmedGrey())) << std::hex << first;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), first) << x << "," << y;
        }
    }
}

TEST(ScrimPainter, LeavesTheRectangleUntouchedAndRingsItWithAGlow)
{
    const QRectF rect(60, 50, 180, 100);
    for (const double ratio : { 1.0, 1.25, 1.5, 2.0 }) {
        const QImage image = scrim({ 300, 200 }, rect, ratio);
        int untouched = 0, dimmed = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPointF p((x + 0.5) / ratio, (y + 0.5) / ratio);
                const QRgb pixel = image.pixel(x, y);
                if (rect.adjusted(22, 22, -22, -22).contains(p)) {
                    ASSERT_EQ(pixel, kGrey) << x << "," << y << " at " << ratio;
                    ++untouched;
                } else if (!rect.adjusted(-22, -22, 22, 22).contains(p)) {
                    ASSERT_TRUE(near(pixel, dimmedGrey())) << x << "," << y << " at " << ratio;
                    ++dimmed;
                }
            }
        }
        EXPECT_GT(untouched, 0);
        EXPECT_GT(dimmed, 0);
        // Just inside and just outside the edge the teal glow shows (blue well above red, more
        // than in the plain or dimmed grey), fading out with the distance.
        auto at = [&](double x, double y) { return image.pixel(int(x * ratio), int(y * ratio)); };
        auto teal = [](QRgb pixel) { return qBlue(pixel) - qRed(pixel); };
        const int dimmedTeal = teal(dimmedGrey());
        for (const QRgb glow : { at(150, 55), at(65, 100), at(235, 100) })
            EXPECT_GT(teal(glow), 15) << std::hex << glow << " at " << ratio;
        for (const QRgb glow : { at(150, 46), at(55, 100), at(245, 100), at(150, 154) })
            EXPECT_GT(teal(glow), dimmedTeal + 15) << std::hex << glow << " at " << ratio;
        EXPECT_GT(teal(at(150, 54)), teal(at(150, 62)));
    }
}

// Whether a pixel carries the opaque teal outline (its green is far above what the glow gives).
bool outlined(QRgb pixel)
{
    return qGreen(pixel) > 120;
}

TEST(ScrimPainter, EachEdgeOfATenPixelSelectionIsDashGapDash)
{
    // Black below, so only the outline is bright. The pixels just inside each edge, walked from
    // the edge's first corner clockwise: 4 dash, 4 gap, 2 dash.
    const QImage image = scrim({ 70, 70 }, QRectF(30, 30, 10, 10), 1.0, 0xFF000000);
    const std::string expected = "####....##";
    auto walk = [&](QPoint start, QPoint step) {
        std::string seen;
        for (int i = 0; i < 10; ++i)
            seen += outlined(image.pixel(start + step * i)) ? '#' : '.';
        return seen;
    };
    EXPECT_EQ(walk({ 30, 30 }, { 1, 0 }), expected) << "top, left to right";
    EXPECT_EQ(walk({ 39, 30 }, { 0, 1 }), expected) << "right, top to bottom";
    EXPECT_EQ(walk({ 39, 39 }, { -1, 0 }), expected) << "bottom, right to left";
    EXPECT_EQ(walk({ 30, 39 }, { 0, -1 }), expected) << "left, bottom to top";
    // The outline is teal over white, with the same dashes: a dash pixel is nearly teal.
    const QRgb dash = image.pixel(31, 30);
    EXPECT_GT(qBlue(dash), qRed(dash) + 80);
}

TEST(ScrimPainter, ATurnedCanvasStillDimsAroundTheRectangle)
{
    // A quarter turn: logical (x, y) lands on device (200 - y, x).
    const QImage image = testing::render({ 200, 300 }, kGrey, [](QPainter &p) {
        p.translate(200, 0);
        p.rotate(90);
        ScrimPainter(QRectF(100, 50, 150, 100)).paint(p, QSizeF(300, 200));
    });
    EXPECT_EQ(image.pixel(100, 175), kGrey); // the rectangle's centre
    EXPECT_TRUE(near(image.pixel(190, 10), dimmedGrey())); // logical (10, 10)
    const QRgb glow = image.pixel(200 - 48, 175); // just outside the top edge
    EXPECT_GT(qBlue(glow) - qRed(glow), qBlue(dimmedGrey()) - qRed(dimmedGrey()) + 10);
}

TEST(ScrimPainter, RepaintsWhenTheRectangleChanges)
{
    const ScrimPainter painter(QRectF(1, 2, 3, 4));
    EXPECT_FALSE(painter.shouldRepaint(ScrimPainter(QRectF(1, 2, 3, 4))));
    EXPECT_TRUE(painter.shouldRepaint(ScrimPainter(QRectF(1, 2, 3, 5))));
    EXPECT_TRUE(painter.shouldRepaint(ScrimPainter()));
    EXPECT_FALSE(ScrimPainter().shouldRepaint(ScrimPainter()));
}

// Repainting only the changed region of the old frame must give exactly the new frame, whether
// the region arrives as the painter's clip or as a widget's dirty region (the engine's system
// clip), and every pixel that differs must lie in the region.
TEST(ScrimPainter, RepaintingTheChangedRegionGivesTheNewFrame)
{
    const QSize size(400, 260);
    const QRectF rect(80, 60, 200, 120);
    struct Case
    {
        const char *what;
        std::optional<QRectF> before, after;
    };
    const Case cases[] = {
        { "moved by a few pixels", rect, rect.translated(3, -2) },
        { "moved by a fraction", rect, rect.translated(0.5, 0.25) },
        { "grown at one corner", rect, rect.adjusted(0, 0, 7, 5) },
        { "first shown", std::nullopt, rect },
        { "dropped", rect, std::nullopt },
        { "small to large", QRectF(10, 10, 12, 12), QRectF(10, 10, 300, 200) },
        { "unchanged", rect, rect },
    };
    for (const double ratio : { 1.0, 1.5 }) {
        for (const Case &c : cases) {
            const QRegion changed = ScrimPainter::changedRegion(c.before, c.after, QSizeF(size));
            const QImage before = scrim(size, c.before, ratio);
            const QImage after = scrim(size, c.after, ratio);
            for (int y = 0; y < after.height(); ++y) {
                for (int x = 0; x < after.width(); ++x) {
                    if (before.pixel(x, y) != after.pixel(x, y)) {
                        ASSERT_TRUE(changed.contains(QPoint(int(x / ratio), int(y / ratio))))
                            << c.what << " " << x << "," << y << " at " << ratio;
                    }
                }
            }
            for (const bool systemClip : { false, true }) {
                QImage repainted = before.copy();
                if (systemClip) {
                    // What a widget's painter starts with when only a region is dirty.
                    QRegion device;
                    for (const QRect &r : changed)
                        device += QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio)
                                      .toAlignedRect();
                    repainted.paintEngine()->setSystemClip(device);
                }
                QPainter painter(&repainted);
                if (!systemClip)
                    painter.setClipRegion(changed);
                // As a screen repaints: the frozen picture, then the scrim over it.
                painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), QColor::fromRgba(kGrey));
                ScrimPainter(c.after).paint(painter, QSizeF(size));
                painter.end();
                ASSERT_EQ(repainted, after)
                    << c.what << " at " << ratio << (systemClip ? " (system clip)" : "");
            }
        }
    }
    EXPECT_TRUE(ScrimPainter::changedRegion(rect, rect, QSizeF(size)).isEmpty());
}

} // namespace
} // namespace pictarra::app
