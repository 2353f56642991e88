// Annotating in the real program on the test desktop: the shortcut, a region dragged out, tools
// chosen on the toolbar and drawn with XTest, checked by the pixels the X server shows. The
// toolbar, its panels and the colour picker are photographed in the light and the dark theme
// (into the folder in PICTARRA_E2E_SHOTS when it is set) for a person to look at.
#include "app/controls/toolbar/draw_panel.h"
#include "app/controls/toolbar/panel_button.h"
#include "app/controls/toolbar/toolbar_placement.h"
#include "app/theme/app_fonts.h"
#include "tests/e2e/support/cover_pixels.h"
#include "tests/e2e/support/pictarra_app.h"
#include "tests/e2e/support/root_pattern.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>

using namespace pictarra::e2e;
using namespace pictarra::app;
using namespace std::chrono_literals;

namespace {

constexpr QRgb kRed = 0xFFFF1F1F; // the default annotation colour

bool near(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
        std::abs(qGreen(a) - qGreen(b)) <= tolerance && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

double luminance(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / std::max(1, image.width() * image.height());
}

// The program with its settings in a folder of its own, in the given theme.
class AnnotateTest : public ::testing::Test
{
protected:
    void SetUp() override { paintRootPattern(display); }

    void start(const char *theme)
    {
        ASSERT_TRUE(config.isValid());
        const QString folder = config.path() + QStringLiteral("/Norvale/Pictarra");
        QDir().mkpath(folder);
        QFile settings(folder + QStringLiteral("/settings.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QByteArray("{\"themeMode\": \"") + theme + "\"}");
        settings.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        app = std::make_unique<PictarraApp>(display, environment);
        ASSERT_TRUE(app->start());
    }

    // Shortcut, then a region dragged out; keeps the frozen screen.
    void captureRegion(const QRect &region)
    {
        monitor = QRect(QPoint(0, 0), display.screenSize());
        display.movePointer(region.topLeft() - QPoint(20, 20));
        frozen = still(monitor); // the tray may still be painting its icon
        pressCaptureShortcut(display);
        ASSERT_TRUE(
            app->waitForShownWindow([&](const WindowInfo &w) { return w.geometry == monitor; }));
        ASSERT_TRUE(waitForCoverPixels(display, monitor, frozen, {},
                                       QRegion(monitor) - hintArea(monitor.size())));
        this->region = region;
        placement = placeToolbar(QRectF(region), QSizeF(monitor.size()), ToolbarPanel::none, false);
        drag(region.topLeft(), region.bottomRight() + QPoint(1, 1));
        // The toolbar's glass, with room for its shadow, is not dimmed picture.
        const QRect toolbar = placement.bar.toAlignedRect().adjusted(-24, -24, 24, 24);
        ASSERT_TRUE(waitForCoverPixels(display, monitor, frozen, untouchedInside(region),
                                       dimmedAround(monitor.size(), region) - toolbar));
    }

    void drag(QPoint from, QPoint to)
    {
        display.movePointer(from);
        display.buttonDown(1);
        for (int step = 1; step <= 12; ++step)
            display.movePointer(from + (to - from) * step / 12);
        display.buttonUp(1);
    }

    void clickAt(QPoint at)
    {
        display.movePointer(at);
        display.click(1);
    }

    // Clicks and waits until `area` shows something else.
    ::testing::AssertionResult clickAndWatch(QPoint at, const QRect &area)
    {
        const QImage before = still(area);
        clickAt(at);
        if (waitUntil([&] { return display.grab(area) != before; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "nothing changed after a click at " << at.x() << "," << at.y();
    }

    QPoint barButton(ToolbarEntry entry)
    {
        return placement.bar.topLeft().toPoint() +
            QPoint(24, int(*toolbarRowTop(entry, false)) + 19);
    }

    QRect panelRect(ToolbarPanel panel)
    {
        return placeToolbar(QRectF(region), QSizeF(monitor.size()), panel, false)
            .panel->toAlignedRect();
    }

    // Waits until the area stops changing (a panel fading in, a blur catching up).
    QImage still(const QRect &area) { return display.grabStill(area); }

    void shoot(const QString &name, const QRect &area)
    {
        const QString folder = qEnvironmentVariable("PICTARRA_E2E_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        still(area).save(folder + QStringLiteral("/annotate-") + name + QStringLiteral(".png"));
    }

    XDisplay display;
    QTemporaryDir config;
    std::unique_ptr<PictarraApp> app;
    QRect monitor;
    QRect region;
    QImage frozen;
    ToolbarPlacement placement;
};

// The fraction of the points on the segment that the screen shows in `color`.
double coveredBy(XDisplay &display, QPoint from, QPoint to, QRgb color)
{
    const QImage shot = display.grab(QRect(QPoint(0, 0), display.screenSize()));
    int hits = 0;
    const int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        const QPoint p = from + (to - from) * i / steps;
        hits += near(shot.pixel(p), color);
    }
    return double(hits) / (steps + 1);
}

TEST_F(AnnotateTest, PenAndRectangleChosenOnTheToolbarShowInThePicture)
{
    start("light");
    ASSERT_NO_FATAL_FAILURE(captureRegion(QRect(300, 200, 800, 600)));

    // Draw opens its panel with the pen chosen; the stroke closes the panel.
    still(placement.bar.toAlignedRect());
    const QRect drawPanel = panelRect(ToolbarPanel::draw);
    ASSERT_TRUE(clickAndWatch(barButton(ToolbarEntry::draw), drawPanel));
    const QPoint strokeFrom(340, 260), strokeTo(640, 420);
    drag(strokeFrom, strokeTo);
    shoot(QStringLiteral("pen-stroke"), monitor);
    EXPECT_TRUE(waitUntil([&] { return coveredBy(display, strokeFrom, strokeTo, kRed) > 0.9; }))
        << coveredBy(display, strokeFrom, strokeTo, kRed);

    // Draw again opens the panel (the pen stays); the rectangle is the second shape of the first
    // row. Its place comes from the panel's own layout.
    ASSERT_TRUE(clickAndWatch(barButton(ToolbarEntry::draw), drawPanel));
    loadAppFonts();
    DrawPanel layout({ AnnotationTool::pen, ShapeKind::rectangle, ShapeFill::none, 4 }, {});
    layout.setAttribute(Qt::WA_DontShowOnScreen);
    layout.show(); // lays it out without a window on the desktop
    QWidget *rectangle = layout.shapeButton(ShapeKind::rectangle, ShapeFill::none);
    ASSERT_TRUE(rectangle);
    const QPoint inPanel = rectangle->mapTo(&layout, rectangle->rect().center());
    ASSERT_TRUE(clickAndWatch(drawPanel.topLeft() + inPanel, drawPanel)); // picked: it closes
    still(drawPanel);
    const QRect box(QPoint(700, 500), QPoint(1000, 720));
    drag(box.topLeft(), box.bottomRight());
    // The outline's four sides, not the inside.
    const auto side = [&](QPoint a, QPoint b) { return coveredBy(display, a, b, kRed); };
    EXPECT_TRUE(waitUntil([&] {
        return side(box.topLeft() + QPoint(10, 0), box.topRight() - QPoint(10, 0)) > 0.9 &&
            side(box.bottomLeft() + QPoint(10, 0), box.bottomRight() - QPoint(10, 0)) > 0.9 &&
            side(box.topLeft() + QPoint(0, 10), box.bottomLeft() - QPoint(0, 10)) > 0.9 &&
            side(box.topRight() + QPoint(0, 10), box.bottomRight() - QPoint(0, 10)) > 0.9;
    })) << "no rectangle outline at "
        << box.x() << "," << box.y();
    EXPECT_LT(side(box.center() - QPoint(50, 0), box.center() + QPoint(50, 0)), 0.5);

    // Away from both, the region still shows the frozen screen.
    const QRect away(720, 260, 300, 150);
    EXPECT_EQ(display.grab(away), frozen.copy(away));

    still(monitor);
    display.pressKeys({ "Escape" });
    EXPECT_TRUE(app->waitUntilHidden());
}

// For a person to look at; the checks only make sure each piece is there and themed.
TEST_F(AnnotateTest, ToolbarPanelsAndPickerInBothThemes)
{
    double barLight = -1;
    for (const char *theme : { "light", "dark" }) {
        SCOPED_TRACE(theme);
        start(theme);
        ASSERT_NO_FATAL_FAILURE(captureRegion(QRect(300, 200, 800, 600)));
        const QRect bar = placement.bar.toAlignedRect();
        const QRect around = bar.united(panelRect(ToolbarPanel::draw)).adjusted(-16, -16, 16, 16);
        ASSERT_TRUE(waitUntil([&] { return display.grab(bar) != frozen.copy(bar); }));
        shoot(QStringLiteral("toolbar-%1").arg(theme), bar.adjusted(-16, -16, 16, 16));
        const double barShade = luminance(still(bar));
        if (barLight < 0)
            barLight = barShade;
        else
            EXPECT_LT(barShade, barLight) << "the dark bar is not darker than the light one";

        for (const auto &[entry, panel, name] :
             { std::tuple { ToolbarEntry::draw, ToolbarPanel::draw, "draw" },
               std::tuple { ToolbarEntry::stamp, ToolbarPanel::stamp, "stamp" },
               std::tuple { ToolbarEntry::color, ToolbarPanel::color, "colour" } }) {
            const QRect area = panelRect(panel);
            EXPECT_TRUE(clickAndWatch(barButton(entry), area)) << name << " panel not shown";
            shoot(QStringLiteral("panel-%1-%2").arg(QLatin1String(name), theme), around);
            if (panel != ToolbarPanel::color) { // closes it again
                EXPECT_TRUE(clickAndWatch(barButton(entry), area));
            }
        }

        // "Custom…" sits under the fifteen swatches: three rows of 26 with 10 between, below
        // the panel's padding of 14.
        const QRect colors = panelRect(ToolbarPanel::color);
        const QPoint centre = monitor.center();
        EXPECT_TRUE(
            clickAndWatch(colors.topLeft() + QPoint(14 + 30, 14 + 3 * 26 + 2 * 10 + 10 + 12),
                          QRect(centre - QPoint(124, 10), QSize(248, 20))));
        shoot(QStringLiteral("picker-%1").arg(theme),
              QRect(centre - QPoint(200, 200), QSize(400, 400)));
        // The barrier dims the whole window, the region too.
        const QRect corner(region.topLeft() + QPoint(20, 20), QSize(40, 40));
        EXPECT_LT(luminance(display.grab(corner)), luminance(frozen.copy(corner)));
        const QRect pickerArea(centre - QPoint(124, 10), QSize(248, 20));
        const QImage picking = still(pickerArea);
        display.pressKeys({ "Escape" }); // the picker
        EXPECT_TRUE(waitUntil([&] { return display.grab(pickerArea) != picking; }));
        const QImage panelOpen = still(colors);
        display.pressKeys({ "Escape" }); // the colour panel
        EXPECT_TRUE(waitUntil([&] { return display.grab(colors) != panelOpen; }));
        display.pressKeys({ "Escape" }); // the capture
        EXPECT_TRUE(app->waitUntilHidden());
        app.reset();
    }
}

} // namespace
