/*
 * Computes the rectangles of the annotation toolbar's bar and its open panel around a region; it
 * draws nothing and keeps no state beyond two constant row tables. One table, picked by the
 * compact flag, feeds both the bar's height and each button's offset, so a row added there moves
 * everything below it. placeToolbar settles the bar first and then derives the panel from it, so
 * the same compact flag has to reach both steps.
 */
#include "app/controls/toolbar_placement.h"

#include <algorithm>

namespace pictarra::app {

namespace m = toolbar_metrics;

namespace {

// std::clamp with a lower bound that wins when the range is empty.
double clampLow(double value, double low, double high)
{
    // With value 100, low 8 and high -40 the inner max gives 8 and the result is 8, so a bar
    // taller than the screen still shows its top; std::clamp has undefined behaviour for such a
    // range.
    return std::max(low, std::min(value, std::max(low, high)));
}

} // namespace

const std::vector<ToolbarRow> &toolbarRows(bool compact)
{
    using E = ToolbarEntry;
    // An empty pair of braces is a row without an entry, which rowHeight treats as a divider.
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
    double height = 2 * m::barPadding;
    for (const ToolbarRow &row : toolbarRows(compact))
        height += rowHeight(row);
    return height;
}

// Sums the rows above the entry; copy, save, upload and close have no row in the compact form, so
// they give nullopt there.
std::optional<double> toolbarRowTop(ToolbarEntry entry, bool compact)
{
    double top = m::barPadding;
    for (const ToolbarRow &row : toolbarRows(compact)) {
        if (row.entry == entry)
            return top;
        top += rowHeight(row);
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
    const double barHeight = toolbarBarHeight(compact);

    ToolbarPlacement placement;
    double a = region.right() + m::gap;
    if (a + m::barWidth + m::margin > W) {
        const double left = region.left() - m::gap - m::barWidth;
        if (left >= m::margin) {
            a = left;
            placement.barOnRight = false;
        } else {
            // Neither side has room: inside the region, along its right edge.
            a = region.right() - m::barWidth - m::margin;
        }
    }
    const double barY = clampLow(region.top(), m::margin, H - barHeight - m::margin);
    placement.bar = QRectF(a, barY, m::barWidth, barHeight);

    const std::optional<ToolbarEntry> button = toolbarPanelButton(panel);
    if (!button)
        return placement;
    const QSizeF size = toolbarPanelSize(panel);
    const double w = size.width();
    double x;
    if (placement.barOnRight) {
        x = a + m::barWidth + m::panelGap;
        if (x + w > W - m::margin)
            x = a - m::panelGap - w;
    } else {
        x = a - m::panelGap - w;
        if (x < m::margin)
            x = a + m::barWidth + m::panelGap;
    }
    // The panel's top lines up with the button that opened it.
    const double rowTop = toolbarRowTop(*button, compact).value_or(m::barPadding);
    // Taking off the padding that rowTop starts with puts a first-row panel level with the bar's
    // top; draw, in the third row, gives barY plus two button rows before clamping.
    const double y =
        clampLow(barY + rowTop - m::barPadding, m::margin, H - size.height() - m::margin);
    placement.panel = QRectF(x, y, w, size.height());
    return placement;
}

} // namespace pictarra::app
