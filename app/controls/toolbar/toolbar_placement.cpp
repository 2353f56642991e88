/*
 * Computes where the annotation bar and its open panel go, as plain geometry without widgets.
 * placeToolbar first gets the bar's layout from the window's height, because the number of columns
 * sets the bar's width; it then picks a side of the region, and last places the panel against the
 * bar. Row heights come from one helper, so sizes and row positions agree.
 */
#include "app/controls/toolbar/toolbar_placement.h"

#include <algorithm>

namespace pictarra::app {

namespace m = toolbar_metrics;

namespace {

// std::clamp with a lower bound that wins when the range is empty.
double clampLow(double value, double low, double high)
{
    // For example, clampLow(50, 8, -20) gives 8: in a window too small for the item, its top or
    // left edge stays at the margin and the far end runs over.
    return std::max(low, std::min(value, std::max(low, high)));
}

} // namespace

const std::vector<ToolbarRow> &toolbarRows(bool compact)
{
    using E = ToolbarEntry;
    // An empty pair of braces is a divider. The tables are static, so the returned reference stays
    // valid.
    static const std::vector<ToolbarRow> compactRows {
        { E::move },  { E::text }, { E::draw }, { E::stamp }, { E::eraser },
        { E::color }, {},          { E::undo }, { E::redo },  { E::clear },
    };
    static const std::vector<ToolbarRow> fullRows {
        { E::move },  { E::text }, { E::draw }, { E::stamp },  { E::eraser },
        { E::color }, {},          { E::undo }, { E::redo },   { E::clear },
        {},           { E::copy }, { E::save }, { E::upload }, { E::close },
    };
    return compact ? compactRows : fullRows;
}

namespace {

double rowHeight(const ToolbarRow &row)
{
    return row.entry ? m::buttonRowHeight : m::dividerRowHeight;
}

} // namespace

double toolbarBarHeight(bool compact)
{
    // Compact: 12 + 9 × 38 + 13 = 367. Full: 12 + 13 × 38 + 2 × 13 = 532.
    double height = 2 * m::barPadding;
    for (const ToolbarRow &row : toolbarRows(compact))
        height += rowHeight(row);
    return height;
}

std::optional<double> toolbarRowTop(ToolbarEntry entry, bool compact)
{
    double top = m::barPadding;
    for (const ToolbarRow &row : toolbarRows(compact)) {
        // A divider's empty entry never equals a real one. For undo the result is 6 + 6 × 38 + 13
        // = 247.
        if (row.entry == entry)
            return top;
        top += rowHeight(row);
    }
    return std::nullopt;
}

ToolbarLayout toolbarLayout(bool compact, double screenHeight)
{
    const std::vector<ToolbarRow> &rows = toolbarRows(compact);
    // The height left for rows alone, without window margins and bar padding: a window of 400
    // leaves 372. The full bar's rows need 520, so it stays in one column from a height of 548.
    const double room = screenHeight - 2 * m::margin - 2 * m::barPadding;
    if (toolbarBarHeight(compact) - 2 * m::barPadding <= room)
        return { { rows } };

    // The groups between the dividers.
    std::vector<std::vector<ToolbarRow>> groups(1);
    for (const ToolbarRow &row : rows) {
        if (row.entry)
            groups.back().push_back(row);
        else
            groups.emplace_back();
    }
    ToolbarLayout layout;
    layout.columns.emplace_back();
    double used = 0;
    const auto newColumn = [&] {
        layout.columns.emplace_back();
        used = 0;
    };
    // With a room of 372 the full bar's groups take 228, 114 and 152. The second joins the first,
    // as 228 + 13 + 114 = 355 fits; the third would reach 520 and starts a new column. A divider
    // is added only between groups that share a column, so no column begins or ends with one.
    for (const std::vector<ToolbarRow> &group : groups) {
        const double height = double(group.size()) * m::buttonRowHeight;
        if (!layout.columns.back().empty()) {
            if (used + m::dividerRowHeight + height <= room) {
                layout.columns.back().push_back({});
                used += m::dividerRowHeight;
            } else {
                newColumn();
            }
        }
        for (const ToolbarRow &button : group) {
            // Splits a group taller than the room. The check for an empty column puts at least one
            // button in each, even when the room is below 38, so no empty columns appear.
            if (!layout.columns.back().empty() && used + m::buttonRowHeight > room)
                newColumn();
            layout.columns.back().push_back(button);
            used += m::buttonRowHeight;
        }
    }
    return layout;
}

QSizeF ToolbarLayout::size() const
{
    double tallest = 0;
    for (const std::vector<ToolbarRow> &column : columns) {
        double height = 0;
        for (const ToolbarRow &row : column)
            height += rowHeight(row);
        tallest = std::max(tallest, height);
    }
    // Columns of 355 and 152 give a bar of 96 × 367.
    return { double(columns.size()) * m::barWidth, tallest + 2 * m::barPadding };
}

std::optional<QPointF> ToolbarLayout::rowTopLeft(ToolbarEntry entry) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        double top = m::barPadding;
        for (const ToolbarRow &row : columns[i]) {
            if (row.entry == entry)
                return QPointF(double(i) * m::barWidth, top);
            top += rowHeight(row);
        }
    }
    return std::nullopt;
}

std::optional<ToolbarEntry> toolbarPanelButton(ToolbarPanel panel)
{
    switch (panel) {
    case ToolbarPanel::draw:
        return ToolbarEntry::draw;
    case ToolbarPanel::stamp:
        return ToolbarEntry::stamp;
    case ToolbarPanel::color:
        return ToolbarEntry::color;
    case ToolbarPanel::none:
        break;
    }
    return std::nullopt;
}

QSizeF toolbarPanelSize(ToolbarPanel panel)
{
    switch (panel) {
    case ToolbarPanel::draw:
        return { 198, 300 };
    case ToolbarPanel::stamp:
        return { 52, 262 };
    case ToolbarPanel::color:
        return { 198, 170 };
    case ToolbarPanel::none:
        break;
    }
    return {};
}

ToolbarPlacement placeToolbar(const QRectF &region, QSizeF screen, ToolbarPanel panel, bool compact)
{
    const double W = screen.width();
    const double H = screen.height();

    ToolbarPlacement placement;
    placement.layout = toolbarLayout(compact, H);
    const double barWidth = placement.layout.size().width();
    const double barHeight = placement.layout.size().height();
    double a = region.right() + m::gap;
    // In a window 1000 wide, a region from 700 to 960 would put the bar at 970, ending past the
    // margin, so it goes left to 700 - 10 - 48 = 642. A region filling the whole width has no room
    // there either and gets 1000 - 48 - 8 = 944.
    if (a + barWidth + m::margin > W) {
        const double left = region.left() - m::gap - barWidth;
        if (left >= m::margin) {
            a = left;
            placement.barOnRight = false;
        } else {
            // Neither side has room: inside the region, along its right edge.
            a = region.right() - barWidth - m::margin;
        }
    }
    const double barY = clampLow(region.top(), m::margin, H - barHeight - m::margin);
    placement.bar = QRectF(a, barY, barWidth, barHeight);

    const std::optional<ToolbarEntry> button = toolbarPanelButton(panel);
    if (!button)
        return placement;
    const QSizeF size = toolbarPanelSize(panel);
    const double w = size.width();
    double x;
    // The panel first tries the side of the bar away from the region and otherwise goes to the
    // bar's other side. For the bar at 944, x would be 1000, so a panel 198 wide moves to 944 - 8
    // - 198 = 738.
    if (placement.barOnRight) {
        x = a + barWidth + m::panelGap;
        if (x + w > W - m::margin)
            x = a - m::panelGap - w;
    } else {
        x = a - m::panelGap - w;
        if (x < m::margin)
            x = a + barWidth + m::panelGap;
    }
    // The panel's top lines up with the button that opened it.
    const std::optional<QPointF> buttonAt = placement.layout.rowTopLeft(*button);
    const double rowTop = buttonAt ? buttonAt->y() : m::barPadding;
    const double y =
        clampLow(barY + rowTop - m::barPadding, m::margin, H - size.height() - m::margin);
    placement.panel = QRectF(x, y, w, size.height());
    return placement;
}

} // namespace pictarra::app
