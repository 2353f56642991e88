// The recording controls' pure rules: the time label and where the controls bar goes.

#include "app/controls/recording/controls_bar.h"
#include "app/controls/recording/recording_time.h"

#include <gtest/gtest.h>

using pictarra::app::controlsBarRect;
using pictarra::app::recordingTimeText;

TEST(RecordingTime, MinutesAndSecondsBelowAnHourThenUnpaddedHours)
{
    // 3599 is the last value without an hour part. From there on only minutes and seconds are
    // padded: 3729 = 3600 + 2 * 60 + 9 gives 1:02:09.
    const std::pair<qint64, const char *> cases[] = {
        { 0, "00:00" },       { 247, "04:07" },     { 3599, "59:59" },
        { 3600, "1:00:00" },  { 3729, "1:02:09" },  { 36000 + 59, "10:00:59" },
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(recordingTimeText(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(ControlsBarPlacement, BelowThenAboveThenInsideAndAlwaysOnScreenSideways)
{
    const QSizeF window(1920, 1080);
    struct Case
    {
        const char *name;
        QRectF region;
        QRectF expected;
    };
    // The bar is 236 x 48, 12 from the region and at least 8 from the window edges. Centred on x
    // 800 it starts at 800 - 118 = 682. At a height of 813 the space needed below is 1013 + 12 +
    // 48 + 8 = 1081, one too many, so it goes above at 200 - 12 - 48 = 140. Inside, it sits 16
    // above the region's bottom: 1080 - 16 - 48 = 1016.
    const Case cases[] = {
        { "below, centred", QRectF(400, 200, 800, 400), QRectF(682, 612, 236, 48) },
        // 1012 + 12 + 48 + 8 = 1080 still fits.
        { "below, just", QRectF(400, 200, 800, 812), QRectF(682, 1024, 236, 48) },
        { "above", QRectF(400, 200, 800, 813), QRectF(682, 140, 236, 48) },
        // 68 - 12 - 48 = 8 is still above.
        { "above, just", QRectF(400, 68, 800, 1000), QRectF(682, 8, 236, 48) },
        { "inside at the bottom", QRectF(0, 0, 1920, 1080), QRectF(842, 1016, 236, 48) },
        { "clamped left", QRectF(0, 100, 100, 100), QRectF(8, 212, 236, 48) },
        { "clamped right", QRectF(1850, 100, 70, 100), QRectF(1676, 212, 236, 48) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(controlsBarRect(c.region, window), c.expected) << c.name;
    // A window narrower than the bar keeps it at the left margin.
    EXPECT_EQ(controlsBarRect(QRectF(0, 0, 100, 50), QSizeF(200, 400)).left(), 8);
}
