/*
 * Checks how physical desktop coordinates turn into a monitor's own logical ones and back. Going
 * to logical subtracts the monitor's origin and then divides by its scale; going back multiplies
 * first and then adds the origin. Points and rectangles make the round trip, so a change to one
 * direction alone fails here. Scales that cannot be divided by, and equality, come last.
 */
#include "plugins/screen/monitor_geometry.h"

#include <gtest/gtest.h>

#include <limits>

using pictarra::plugins::MonitorGeometry;

TEST(MonitorGeometry, LogicalIsRelativeToTheMonitorAndDividedByItsScale)
{
    struct Case
    {
        const char *name;
        MonitorGeometry monitor;
        QPointF physical;
        QPointF logical;
    };
    // With a negative origin the subtraction adds: (-1030 + 1280) / 1.25 = 200 and (300 + 200) /
    // 1.25 = 400.
    const Case cases[] = {
        { "third of three at scale 2",
          { QRect(3840, 0, 1920, 1080), 2.0 },
          { 3940, 50 },
          { 50, 25 } },
        { "its own origin", { QRect(3840, 0, 1920, 1080), 2.0 }, { 3840, 0 }, { 0, 0 } },
        { "left of the primary",
          { QRect(-1280, -200, 1280, 1024), 1.25 },
          { -1030, 300 },
          { 200, 400 } },
        { "unscaled", { QRect(1920, 0, 2560, 1440), 1.0 }, { 2000, 10.5 }, { 80, 10.5 } },
        { "fractional scale",
          { QRect(1920, 0, 2560, 1440), 1.5 },
          { 4480, 1440 },
          { 2560 / 1.5, 960 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF logical = c.monitor.toLogical(c.physical);
        // 2560 / 1.5 has no exact binary form, so the comparison leaves room for rounding in the
        // last places.
        EXPECT_DOUBLE_EQ(logical.x(), c.logical.x());
        EXPECT_DOUBLE_EQ(logical.y(), c.logical.y());
        const QPointF back = c.monitor.toPhysical(logical);
        EXPECT_DOUBLE_EQ(back.x(), c.physical.x());
        EXPECT_DOUBLE_EQ(back.y(), c.physical.y());
    }
}

TEST(MonitorGeometry, RectanglesKeepTheirPlaceAndScaleTheirSize)
{
    const MonitorGeometry monitor(QRect(3840, 0, 1920, 1080), 2.0);
    EXPECT_EQ(monitor.toLogical(QRectF(monitor.physicalRect())), QRectF(0, 0, 960, 540));
    EXPECT_EQ(monitor.logicalSize(), QSizeF(960, 540));
    const QRectF selection(10.25, 20, 100.5, 50);
    // The origin moves the corner but not the size: 10.25 * 2 + 3840 = 3860.5, while 100.5 * 2 =
    // 201.
    EXPECT_EQ(monitor.toPhysical(selection), QRectF(3860.5, 40, 201, 100));
    EXPECT_EQ(monitor.toLogical(monitor.toPhysical(selection)), selection);
}

TEST(MonitorGeometry, AScaleThatIsNoPositiveNumberCountsAsOne)
{
    // NaN fails every ordered comparison and infinity is above zero, so a plain test for scale <=
    // 0 would let both through.
    for (const double scale : { 0.0, -2.0, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity() }) {
        const MonitorGeometry monitor(QRect(100, 0, 800, 600), scale);
        EXPECT_DOUBLE_EQ(monitor.scale(), 1.0) << scale;
        EXPECT_EQ(monitor.toLogical(QPointF(150, 20)), QPointF(50, 20));
    }
    EXPECT_EQ(MonitorGeometry(QRect(0, 0, 10, 10), 2.0), MonitorGeometry(QRect(0, 0, 10, 10), 2.0));
    EXPECT_FALSE(MonitorGeometry(QRect(0, 0, 10, 10), 2.0) ==
                 MonitorGeometry(QRect(0, 0, 10, 10), 1.0));
}
