/*
 * Pins down the toolbar's geometry in pixels: row positions in a single column, the split into
 * several columns on low screens, and where the bar and its open panel go around a selected
 * region. The stages build on each other: placeToolbar must use the same layout that toolbarLayout
 * gives for the screen height, and the panel's position follows from a row's place in that layout.
 * The tables hold literal results, so a changed size or gap shows up in several cases at once.
 */
#include "app/controls/toolbar/toolbar_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pictarra::app {
namespace {

TEST(ToolbarRows, HeightsAndRowTops)
{
    // Rows are 38 high, a divider takes 13 and the padding is 6 at each end. Compact has 9 rows
    // and one divider: 12 + 342 + 13 = 367. Full has 13 rows and two dividers: 12 + 494 + 26 =
    // 532.
    EXPECT_EQ(toolbarBarHeight(true), 367);
    EXPECT_EQ(toolbarBarHeight(false), 532);
    for (const bool compact : { true, false }) {
        SCOPED_TRACE(compact);
        EXPECT_EQ(toolbarRowTop(ToolbarEntry::move, compact), 6);
        EXPECT_EQ(toolbarRowTop(ToolbarEntry::draw, compact), 82);
        EXPECT_EQ(toolbarRowTop(ToolbarEntry::stamp, compact), 120);
        EXPECT_EQ(toolbarRowTop(ToolbarEntry::color, compact), 196);
        // Below the first divider.
        EXPECT_EQ(toolbarRowTop(ToolbarEntry::undo, compact), 6 + 6 * 38 + 13);
        EXPECT_EQ(toolbarRowTop(ToolbarEntry::clear, compact), 6 + 8 * 38 + 13);
    }
    EXPECT_EQ(toolbarRowTop(ToolbarEntry::copy, false), 6 + 9 * 38 + 2 * 13);
    EXPECT_EQ(toolbarRowTop(ToolbarEntry::close, false), 532 - 6 - 38);
    // The compact bar leaves out the output group, so these entries have no row and give no value
    // instead of a position.
    for (const ToolbarEntry output :
         { ToolbarEntry::copy, ToolbarEntry::save, ToolbarEntry::upload, ToolbarEntry::close })
        EXPECT_EQ(toolbarRowTop(output, true), std::nullopt);
}

// Short screens: 1366 x 768 and 1280 x 1024 at 150 % and 200 % are 512 px high, 1280 x 720 at
// 150 % 480, at 200 % 360.
TEST(ToolbarLayout, ABarTallerThanTheScreenGoesIntoColumnsThatFit)
{
    using E = ToolbarEntry;
    using Column = std::vector<std::optional<E>>; // none: a divider
    struct Case
    {
        bool compact;
        double screenHeight;
        std::vector<Column> columns;
        QSizeF size;
    };
    // The three groups a split tries to keep whole. Alone they are 240, 126 and 164 high, padding
    // included.
    const Column tools { E::move, E::text, E::draw, E::stamp, E::eraser, E::color };
    const Column history { E::undo, E::redo, E::clear };
    const Column outputs { E::copy, E::save, E::upload, E::close };
    // Takes the first column by value, so tools and history stay unchanged for the other cases.
    // The empty entry stands for the divider, which appears only between groups that share a
    // column.
    const auto join = [](Column a, const Column &b) {
        a.push_back(std::nullopt);
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A column may be as high as the screen less 16. At 548 the limit is 532 and one column just
    // fits; at 547 the outputs move to a second. At 360 the limit is 344: tools with history need
    // 367, so history joins the outputs instead, 12 + 7 * 38 + 13 = 291. At 150 the limit is 134,
    // room for three rows. Each column adds 48 to the width, and the height is that of the
    // tallest.
    const Case cases[] = {
        { false, 1080, { join(join(tools, history), outputs) }, { 48, 532 } },
        { false, 548, { join(join(tools, history), outputs) }, { 48, 532 } },
        { false, 547, { join(tools, history), outputs }, { 96, 367 } },
        { false, 512, { join(tools, history), outputs }, { 96, 367 } },
        { false, 480, { join(tools, history), outputs }, { 96, 367 } },
        { false, 360, { tools, join(history, outputs) }, { 96, 291 } },
        // A group that fits in no column goes on in the next.
        { false,
          150,
          { { E::move, E::text, E::draw },
            { E::stamp, E::eraser, E::color },
            history,
            { E::copy, E::save, E::upload },
            { E::close } },
          { 240, 126 } },
        { true, 512, { join(tools, history) }, { 48, 367 } },
        { true, 360, { tools, history }, { 96, 240 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.compact ? "compact " : "full ") << c.screenHeight);
        const ToolbarLayout layout = toolbarLayout(c.compact, c.screenHeight);
        std::vector<Column> columns;
        for (const std::vector<ToolbarRow> &rows : layout.columns) {
            columns.emplace_back();
            for (const ToolbarRow &row : rows)
                columns.back().push_back(row.entry);
        }
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(layout.size(), c.size);
        // The second value is one row with its padding, 50: a column cannot get lower than that,
        // however low the screen is.
        EXPECT_LE(layout.size().height(), std::max(c.screenHeight - 16, 38.0 + 12));
    }

    // Rows keep their place within their column: the panels line up with their buttons.
    const ToolbarLayout twoColumns = toolbarLayout(false, 512);
    // The x value is the left edge of the entry's column, and the y value starts again from the
    // padding at the top of each column.
    EXPECT_EQ(twoColumns.rowTopLeft(E::color), QPointF(0, 196));
    EXPECT_EQ(twoColumns.rowTopLeft(E::copy), QPointF(48, 6));
    EXPECT_EQ(twoColumns.rowTopLeft(E::close), QPointF(48, 6 + 3 * 38));
    EXPECT_EQ(toolbarLayout(true, 512).rowTopLeft(E::close), std::nullopt);
}

struct PlacementCase
{
    const char *name;
    QRectF region;
    QSizeF screen;
    ToolbarPanel panel;
    bool compact;
    QPointF bar;
    // Also true when the bar lies inside the region at its right edge, as in the whole-window
    // case.
    bool onRight;
    // No value when no panel is open.
    std::optional<QPointF> panelAt;
};

TEST(ToolbarPlacement, Table)
{
    const QSizeF fhd(1920, 1080);
    // The bar keeps 10 from the region, 8 from the screen edges and 8 from the panel. In the first
    // case the region ends at 500, so the bar starts at 510 and the panel at 510 + 48 + 8 = 566.
    // The panel's top is the bar's top plus the row's top less the padding: 100 + 82 - 6 = 176.
    // Near the bottom the bar moves up: 1080 - 8 - 532 = 540. The panel moves up too: in the last
    // case alignment would give 325 + 76 = 401, but 392 is expected.
    const PlacementCase cases[] = {
        { "right of the region, panel right of the bar",
          QRectF(100, 100, 400, 300),
          fhd,
          ToolbarPanel::draw,
          false,
          { 510, 100 },
          true,
          QPointF(566, 176) },
        { "no panel",
          QRectF(100, 100, 400, 300),
          fhd,
          ToolbarPanel::none,
          false,
          { 510, 100 },
          true,
          std::nullopt },
        { "touching the right edge: left of the region, panel further left",
          QRectF(1500, 200, 420, 300),
          fhd,
          ToolbarPanel::color,
          false,
          { 1442, 200 },
          false,
          QPointF(1236, 390) },
        { "whole window: inside at the right edge, top clamped, panel left of the bar",
          QRectF(0, 0, 1920, 1080),
          fhd,
          ToolbarPanel::draw,
          false,
          { 1864, 8 },
          true,
          QPointF(1658, 84) },
        { "top near the bottom: the bar ends 8 px above it",
          QRectF(100, 900, 300, 150),
          fhd,
          ToolbarPanel::stamp,
          false,
          { 410, 540 },
          true,
          QPointF(466, 654) },
        { "compact bar is shorter",
          QRectF(100, 900, 300, 150),
          fhd,
          ToolbarPanel::none,
          true,
          { 410, 705 },
          true,
          std::nullopt },
        { "left side, no room for the panel on the left: right of the bar",
          QRectF(70, 50, 1850, 400),
          fhd,
          ToolbarPanel::draw,
          false,
          { 12, 50 },
          false,
          QPointF(68, 126) },
        { "right side, panel does not fit right: left of the bar",
          QRectF(100, 100, 1650, 300),
          fhd,
          ToolbarPanel::color,
          false,
          { 1760, 100 },
          true,
          QPointF(1554, 290) },
        { "bar just fits on the right",
          QRectF(100, 100, 1754, 300),
          fhd,
          ToolbarPanel::none,
          false,
          { 1864, 100 },
          true,
          std::nullopt },
        { "bar just fits on the left",
          QRectF(66, 100, 1854, 300),
          fhd,
          ToolbarPanel::none,
          false,
          { 8, 100 },
          false,
          std::nullopt },
        { "screen lower than the bar: two columns, 96 x 367, ending 8 px above the bottom",
          QRectF(100, 300, 200, 50),
          QSizeF(800, 400),
          ToolbarPanel::color,
          false,
          { 310, 25 },
          true,
          QPointF(414, 215) },
        { "two columns on the left of the region",
          QRectF(600, 100, 200, 50),
          QSizeF(810, 480),
          ToolbarPanel::stamp,
          false,
          { 494, 100 },
          false,
          QPointF(434, 210) },
        { "panel clamped to the bottom",
          QRectF(100, 500, 200, 50),
          QSizeF(800, 700),
          ToolbarPanel::draw,
          true,
          { 310, 325 },
          true,
          QPointF(366, 392) },
    };
    for (const PlacementCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ToolbarPlacement placed = placeToolbar(c.region, c.screen, c.panel, c.compact);
        EXPECT_EQ(placed.bar.topLeft(), c.bar);
        EXPECT_EQ(placed.bar.size(), placed.layout.size());
        // The columns depend on the screen's height alone, not on the region or the open panel.
        EXPECT_EQ(placed.layout, toolbarLayout(c.compact, c.screen.height()));
        EXPECT_EQ(placed.barOnRight, c.onRight);
        // Must be fatal: the block below tests only the expected value before it dereferences the
        // actual one.
        ASSERT_EQ(placed.panel.has_value(), c.panelAt.has_value());
        if (c.panelAt) {
            EXPECT_EQ(placed.panel->topLeft(), *c.panelAt);
            EXPECT_EQ(placed.panel->size(), toolbarPanelSize(c.panel));
        }
    }
}

} // namespace
} // namespace pictarra::app
