#pragma once

#include "app/models/annotation.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

namespace pictarra::app {

// The entries of the annotation toolbar's bar, top to bottom.
enum class ToolbarEntry {
    move,
    text,
    draw,
    stamp,
    eraser,
    color,
    undo,
    redo,
    clear,
    copy,
    save,
    upload,
    close,
};

// One row of the bar: a button, or a divider when `entry` is none.
struct ToolbarRow
{
    std::optional<ToolbarEntry> entry;
    bool operator==(const ToolbarRow &) const = default;
};

namespace toolbar_metrics {
inline constexpr double barWidth = 48;
inline constexpr double barPadding = 6; // above the first row and below the last
inline constexpr double buttonRowHeight = 38; // a 36-px button with 1 px above and below
inline constexpr double buttonSize = 36;
inline constexpr double dividerRowHeight = 13; // a 1-px line with 6 px above and below
inline constexpr double dividerLength = 24;
inline constexpr double gap = 10; // between the region and the bar
inline constexpr double margin = 8; // kept free along the window's edges
inline constexpr double panelGap = 8; // between the bar and its panel
} // namespace toolbar_metrics

// The rows of the compact (recording) or the full (capture editor) bar.
const std::vector<ToolbarRow> &toolbarRows(bool compact);

// The bar's height: its rows plus the padding (367 compact, 532 full).
double toolbarBarHeight(bool compact);

// Distance from the bar's top to the top of the row holding `entry`; none when the form has no
// such entry.
std::optional<double> toolbarRowTop(ToolbarEntry entry, bool compact);

// The button that opens `panel` (draw, stamp, color); none for ToolbarPanel::none.
std::optional<ToolbarEntry> toolbarPanelButton(ToolbarPanel panel);

// The size a panel is placed by (the panels' own layouts come out at about this size); empty
// for ToolbarPanel::none.
QSizeF toolbarPanelSize(ToolbarPanel panel);

// How the bar's rows are set out. A bar taller than the window allows is set in columns side by
// side, each 48 px wide, so that every button, Close included, stays on screen: the groups between
// dividers are kept whole where they fit, and a group that fits in no column is continued in the
// next one. A bar that fits is the one column of toolbarRows.
struct ToolbarLayout
{
    std::vector<std::vector<ToolbarRow>> columns; // left to right, each top to bottom

    // The bar's size: 48 px per column, the tallest column's rows plus the padding.
    QSizeF size() const;
    // The top-left of the row holding `entry`, from the bar's top-left; none without that entry.
    std::optional<QPointF> rowTopLeft(ToolbarEntry entry) const;
    bool operator==(const ToolbarLayout &) const = default;
};

// The layout of the compact or full bar in a window `screenHeight` logical pixels high.
ToolbarLayout toolbarLayout(bool compact, double screenHeight);

// Where the bar and its open panel go beside `region` in a window of `screen` size.
struct ToolbarPlacement
{
    ToolbarLayout layout;
    QRectF bar;
    // The bar sits right of the region, or inside it at its right edge when neither side has
    // room; false when it sits left of the region.
    bool barOnRight = true;
    // The open panel's rectangle (sized by toolbarPanelSize); none without an open panel.
    std::optional<QRectF> panel;
};

ToolbarPlacement placeToolbar(const QRectF &region, QSizeF screen, ToolbarPanel panel,
                              bool compact);

} // namespace pictarra::app
