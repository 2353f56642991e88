// Two outputs, the second at scale 2: a capture freezes both at once, and the output pressed on
// becomes the editor.
#include "app/controls/toolbar/toolbar_placement.h"
#include "tests/e2e/support/cover_pixels.h"
#include "tests/e2e/support/process.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/wayland/wayland_desktop.h"
#include "tests/e2e/wayland/wayland_program.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pictarra;
using namespace pictarra::e2e;
using namespace std::chrono_literals;

namespace {

const QStringList kOutputs { QStringLiteral("HEADLESS-1"), QStringLiteral("HEADLESS-2") };

bool near(QRgb a, QRgb b, int tolerance = 3)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
        std::abs(qGreen(a) - qGreen(b)) <= tolerance && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::vector<SwayWindow> fullScreenCovers()
{
    std::vector<SwayWindow> covers;
    for (const SwayWindow &w : swayWindows())
        if (w.appId == "pictarra" && w.fullScreen && w.visible)
            covers.push_back(w);
    return covers;
}

// Where the output shows `frozen` (physical pixels) other than dimmed within `where` (physical),
// or none. Every pixel of `where` is looked at in a sparse grid. The scrim's blend rounds either
// way, and the first output's pixels come back from the desktop's enlargement a level off here
// and there.
std::optional<QPoint> firstWrongDimmedPixel(const QImage &shown, const QImage &frozen,
                                            const QRegion &where)
{
    if (shown.size() != frozen.size())
        return QPoint(-1, -1);
    for (int y = 0; y < frozen.height(); y += 7)
        for (int x = 0; x < frozen.width(); x += 5) {
            if (where.contains(QPoint(x, y)) &&
                !near(shown.pixel(x, y), dimmedPixel(frozen.pixel(x, y))))
                return QPoint(x, y);
        }
    return std::nullopt;
}

// A cover before the pick: all but the top third, where the hint lies.
QRegion belowHint(QSize size)
{
    return QRect(0, size.height() / 3, size.width(), size.height() - size.height() / 3);
}

QRegion scaled(const QRegion &logical, int scale)
{
    QRegion physical;
    for (const QRect &r : logical)
        physical += QRect(r.topLeft() * scale, r.size() * scale);
    return physical;
}

class WaylandTwoOutputsCovers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pictures of their own: an earlier test may have left others of the same size up.
        std::vector<QImage> pictures;
        for (const QString &output : kOutputs) {
            const QSize physical = grimOutput(output).size();
            ASSERT_FALSE(physical.isEmpty());
            pictures.push_back(noisePicture(physical, quint32(physical.width()) + 77));
            ASSERT_TRUE(setBackground(output, pictures.back()));
        }
        ASSERT_TRUE(waitUntil([&] {
            for (int i = 0; i < kOutputs.size(); ++i) {
                const QImage shown = grimOutput(kOutputs[i]);
                const QPoint far(shown.width() - 5, shown.height() - 5);
                if (shown.pixel(10, 10) != pictures[i].pixel(10, 10) ||
                    shown.pixel(far) != pictures[i].pixel(far))
                    return false;
            }
            return true;
        }));
        for (const QString &output : kOutputs)
            frozen.push_back(grimOutput(output));

        app = std::make_unique<ChildProcess>(pictarraPath());
        app->captureErrors();
        ASSERT_TRUE(app->start()) << app->errorString().toStdString();
        ASSERT_TRUE(waitUntil([] { return swayWindow("pictarra", "Pictarra").has_value(); }))
            << "no home window";
        staysTrue([] { return !swayWindow("pictarra", "Shortcut turned off"); }, 1500ms);
        if (swayWindow("pictarra", "Shortcut turned off")) {
            ASSERT_TRUE(pressKey("Return"));
            ASSERT_TRUE(waitUntil([] { return !swayWindow("pictarra", "Shortcut turned off"); }));
        }
    }

    // From the home window: covers on both outputs, each with its own frozen pixels.
    void openCovers()
    {
        const std::optional<SwayWindow> home = swayWindow("pictarra", "Pictarra");
        ASSERT_TRUE(home);
        ASSERT_TRUE(pointerClick(home->rect.center() + QPoint(0, 62)));
        ASSERT_TRUE(waitUntil([] { return fullScreenCovers().size() == 2; }))
            << "not one cover per output";
        const std::vector<SwayWindow> covers = fullScreenCovers();
        for (int i = 0; i < kOutputs.size(); ++i) {
            SCOPED_TRACE(kOutputs[i].toStdString());
            EXPECT_TRUE(std::any_of(covers.begin(), covers.end(), [&](const SwayWindow &w) {
                return w.output == kOutputs[i] && w.rect == outputRect(kOutputs[i]);
            })) << "no cover over the whole output";
            std::optional<QPoint> wrong;
            const bool shown = waitUntil([&] {
                wrong = firstWrongDimmedPixel(grimOutput(kOutputs[i]), frozen[i],
                                              belowHint(frozen[i].size()));
                return !wrong;
            });
            EXPECT_TRUE(shown) << "the cover differs from the frozen picture at (" << wrong->x()
                               << ", " << wrong->y() << ")";
        }
    }

    // With the covers open: `region` (logical, on the second output) dragged out there, and the
    // editor there alone, showing the region's frozen pixels.
    void dragOnSecondOutput(const QRect &region)
    {
        const QRect output = outputRect(kOutputs[1]);
        ASSERT_EQ(output.size(), QSize(640, 360)) << "the second output is not at scale 2";
        ASSERT_TRUE(pointerDrag(output.topLeft() + region.topLeft(),
                                output.topLeft() + region.bottomRight() + QPoint(1, 1)));
        // The editor on the second output; the first output's cover is gone.
        ASSERT_TRUE(waitUntil([&] {
            const std::vector<SwayWindow> covers = fullScreenCovers();
            return covers.size() == 1 && covers.front().output == kOutputs[1] &&
                covers.front().rect == output;
        })) << "no editor on the second output alone";
        // The glow inside the region is measured in logical pixels.
        const QRect untouched = untouchedInside(region);
        const QRect inside(untouched.topLeft() * 2, untouched.size() * 2);
        ASSERT_TRUE(waitUntil([&] {
            return grimOutput(kOutputs[1]).copy(inside) == frozen[1].copy(inside);
        })) << "the region does not show the frozen pixels";
    }

    // Where the editor bar's button for `entry` is, in layout coordinates.
    static QPoint barButtonOnSecondOutput(const QRect &region, app::ToolbarEntry entry)
    {
        const QRect output = outputRect(kOutputs[1]);
        const app::ToolbarPlacement placement = app::placeToolbar(
            QRectF(region), QSizeF(output.size()), app::ToolbarPanel::none, false);
        // A monitor this low gets the bar in columns.
        const std::optional<QPointF> row = placement.layout.rowTopLeft(entry);
        if (!row)
            return QPoint(-1, -1);
        return output.topLeft() + (placement.bar.topLeft() + *row + QPointF(24, 19)).toPoint();
    }

    std::vector<QImage> frozen; // each output as grim saw it, physical pixels
    std::unique_ptr<ChildProcess> app;
};

} // namespace

TEST_F(WaylandTwoOutputsCovers, ADragOnTheSecondOutputCopiesItsPhysicalPixels)
{
    ASSERT_NO_FATAL_FAILURE(openCovers());
    const QRect region(100, 80, 301, 203); // logical, on the second output
    ASSERT_NO_FATAL_FAILURE(dragOnSecondOutput(region));
    const QRect output = outputRect(kOutputs[1]);
    const app::ToolbarPlacement placement =
        app::placeToolbar(QRectF(region), QSizeF(output.size()), app::ToolbarPanel::none, false);
    // Around the region the editor shows the whole frozen monitor dimmed, as the cover did,
    // not only the parts it happened to repaint.
    const QRect toolbar = placement.bar.toAlignedRect().adjusted(-24, -24, 24, 24);
    const QRegion dimmed = scaled(dimmedAround(output.size(), region) - toolbar, 2);
    std::optional<QPoint> wrong;
    EXPECT_TRUE(waitUntil([&] {
        wrong = firstWrongDimmedPixel(grimOutput(kOutputs[1]), frozen[1], dimmed);
        return !wrong;
    })) << "the editor's surround differs from the frozen picture at (" << wrong->x() << ", "
        << wrong->y() << ")";
    ASSERT_TRUE(pointerClick(barButtonOnSecondOutput(region, app::ToolbarEntry::copy)));
    ASSERT_TRUE(waitUntil([] { return fullScreenCovers().empty(); }))
        << "the editor did not close after Copy";
    QImage copied;
    ASSERT_TRUE(waitUntil([&] {
        copied = QImage::fromData(runTool("wl-paste", { "-n", "-t", "image/png" }), "PNG");
        return !copied.isNull();
    }));
    const QRect physical(region.topLeft() * 2, region.size() * 2);
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), frozen[1].copy(physical));
    EXPECT_TRUE(app->isRunning());
    EXPECT_EQ(app->errorOutput().toStdString(), "");
}

// The save dialog opens over the editor on the output of scale 2 and takes the keyboard there;
// the file has the region's physical pixels.
TEST_F(WaylandTwoOutputsCovers, SaveOnTheSecondOutputWritesItsPhysicalPixels)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    ASSERT_NO_FATAL_FAILURE(openCovers());
    const QRect region(37, 21, 250, 171);
    ASSERT_NO_FATAL_FAILURE(dragOnSecondOutput(region));
    ASSERT_TRUE(pointerClick(barButtonOnSecondOutput(region, app::ToolbarEntry::save)));
    const QString path = files.filePath(QStringLiteral("second.png"));
    ASSERT_TRUE(answerSaveDialog(path));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); })) << "nothing written";
    ASSERT_TRUE(waitUntil([] { return fullScreenCovers().empty(); }))
        << "the editor did not close after Save";
    const QRect physical(region.topLeft() * 2, region.size() * 2);
    EXPECT_EQ(QImage(path, "PNG").convertToFormat(QImage::Format_RGB32), frozen[1].copy(physical));
    EXPECT_TRUE(app->isRunning());
}

TEST_F(WaylandTwoOutputsCovers, EscOnTheFirstOutputClosesBoth)
{
    ASSERT_NO_FATAL_FAILURE(openCovers());
    ASSERT_FALSE(runTool("swaymsg", { "focus", "output", kOutputs[0] }).isEmpty());
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(waitUntil([] { return fullScreenCovers().empty(); })) << "a cover stayed open";
    for (const SwayWindow &w : swayWindows())
        EXPECT_FALSE(w.appId == "pictarra" && w.visible) << w.name.toStdString();
    EXPECT_TRUE(app->isRunning());

    // Nothing is left busy: the next capture from the home window opens the covers again.
    ChildProcess again(pictarraPath());
    ASSERT_TRUE(again.start());
    EXPECT_EQ(again.waitForExit(15s), 0);
    ASSERT_TRUE(waitUntil([] {
        const auto home = swayWindow("pictarra", "Pictarra");
        return home && home->visible;
    })) << "the home window did not come back";
    ASSERT_NO_FATAL_FAILURE(openCovers());
    EXPECT_EQ(app->errorOutput().toStdString(), "");
}
