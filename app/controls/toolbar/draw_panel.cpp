/*
 * Offers the pens, the line widths and the shapes as three groups of buttons, each button
 * reporting its own value through an action. The buttons are built inactive, and the constructor
 * ends with refresh, which marks those that match the inputs. A press changes no mark by itself;
 * that waits for update to bring new inputs. The buttons are kept together with the values they
 * stand for, and both refresh and the lookup methods work from these records.
 */
#include "app/controls/toolbar/draw_panel.h"

#include "app/controls/toolbar/panel_button.h"
#include "app/controls/toolbar/panel_label.h"
#include "app/controls/toolbar/toolbar_icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pictarra::app {

namespace {

// Four shape buttons with three gaps of 6 leave 152 of the 170, or 38 for each.
constexpr int kContentWidth = 170;
constexpr int kButtonGap = 6;
constexpr int kSectionGap = 12;

// One cell of the shape grid. The line and arrow kinds are paired only with no fill, so a filled
// arrow has no button.
struct ShapeChoice
{
    ShapeKind kind;
    ShapeFill fill;
};

// Rows of the shape grid: outlines on top, then filled, then highlighted; the lines and arrows
// down the first column.
constexpr ShapeChoice kShapeGrid[3][4] = {
    { { ShapeKind::line, ShapeFill::none },
      { ShapeKind::rectangle, ShapeFill::none },
      { ShapeKind::ellipse, ShapeFill::none },
      { ShapeKind::diamond, ShapeFill::none } },
    { { ShapeKind::arrow, ShapeFill::none },
      { ShapeKind::rectangle, ShapeFill::solid },
      { ShapeKind::ellipse, ShapeFill::solid },
      { ShapeKind::diamond, ShapeFill::solid } },
    { { ShapeKind::doubleArrow, ShapeFill::none },
      { ShapeKind::rectangle, ShapeFill::tint },
      { ShapeKind::ellipse, ShapeFill::tint },
      { ShapeKind::diamond, ShapeFill::tint } },
};

// The row has no parent yet; the caller hands it to the column with addLayout, which takes
// ownership, and adds a stretch so that the buttons stay at the left.
QHBoxLayout *buttonRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kButtonGap);
    return row;
}

} // namespace

const std::vector<double> &DrawPanel::lineWidths()
{
    // Whole numbers are held exactly by a double, so matching them with == in refresh and
    // widthButton works, and rounding them for the tooltip loses nothing.
    static const std::vector<double> widths { 2, 4, 6, 9 };
    return widths;
}

DrawPanel::DrawPanel(Inputs inputs, Actions actions, QWidget *parent)
    : GlassContainer(nullptr, { .padding = QMargins(14, 14, 14, 14), .radius = 18, .blur = 14 },
                     parent)
    , m_inputs(inputs)
    , m_actions(std::move(actions))
{
    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(new PanelLabel(QStringLiteral("DRAW")));
    auto *pens = buttonRow();
    // False comes first, which puts the pen to the left of the highlighter. The same flag decides
    // the icon, the tooltip, the member that keeps the button and the value reported.
    for (const bool highlighter : { false, true }) {
        auto *button = new PanelButton({
            .active = false,
            .onPressed =
                [this, highlighter] {
                    // Called through a copy, so the function stays alive even if the action leads
                    // to this panel's own actions being destroyed.
                    if (const auto pickPen = m_actions.pickPen)
                        pickPen(highlighter);
                },
            .icon =
                tool_icon::Glyph {
                    (highlighter ? toolbar_icons::highlighter : toolbar_icons::pen).toString() },
            .tooltip = highlighter ? QStringLiteral("Highlighter") : QStringLiteral("Pen"),
        });
        (highlighter ? m_highlighter : m_pen) = button;
        pens->addWidget(button);
    }
    pens->addStretch(1);
    column->addLayout(pens);

    column->addSpacing(kSectionGap);
    column->addWidget(new PanelLabel(QStringLiteral("LINE WIDTH")));
    auto *widths = buttonRow();
    for (const double width : lineWidths()) {
        auto *button = new PanelButton({
            .active = false,
            .onPressed =
                [this, width] {
                    if (const auto setLineWidth = m_actions.setLineWidth)
                        setLineWidth(width);
                },
            .icon = tool_icon::LineWidth { width },
            .tooltip = QStringLiteral("%1 px").arg(qRound(width)),
        });
        m_widths.emplace_back(width, button);
        widths->addWidget(button);
    }
    widths->addStretch(1);
    column->addLayout(widths);

    column->addSpacing(kSectionGap);
    column->addWidget(new PanelLabel(QStringLiteral("SHAPES")));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kButtonGap);
    grid->setVerticalSpacing(kButtonGap);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            const ShapeChoice choice = kShapeGrid[r][c];
            auto *button = new PanelButton({
                .active = false,
                .onPressed =
                    [this, choice] {
                        if (const auto pickShape = m_actions.pickShape)
                            pickShape(choice.kind, choice.fill);
                    },
                .icon = tool_icon::Shape { choice.kind, choice.fill },
                .tooltip = shapeKindName(choice.kind) + shapeFillSuffix(choice.fill),
            });
            // Stored row by row in grid order: row 1, column 2, the solid ellipse, becomes entry
            // 6.
            m_shapes.push_back({ choice.kind, choice.fill, button });
            grid->addWidget(button, r, c);
        }
    }
    column->addLayout(grid);
    setChild(content);
    // Must come after all three groups, since refresh uses m_pen and m_highlighter without a null
    // check.
    refresh();
}

void DrawPanel::update(const Inputs &inputs)
{
    m_inputs = inputs;
    refresh();
}

// The groups are marked independently. With text as the tool, no pen or shape is active, but the
// current line width still is, because it does not depend on the tool.
void DrawPanel::refresh()
{
    const auto activeFor = [](PanelButton *button, bool active) { button->setActive(active); };
    activeFor(m_pen, m_inputs.tool == AnnotationTool::pen);
    activeFor(m_highlighter, m_inputs.tool == AnnotationTool::highlighter);
    for (const auto &[width, button] : m_widths)
        activeFor(button, m_inputs.strokeWidth == width);
    // Tool, kind and fill must all agree. With the pen active no shape is marked, even though the
    // inputs still carry the last kind and fill.
    for (const ShapeEntry &shape : m_shapes) {
        activeFor(shape.button,
                  m_inputs.tool == AnnotationTool::shape && m_inputs.shapeKind == shape.kind &&
                      m_inputs.shapeFill == shape.fill);
    }
}

PanelButton *DrawPanel::penButton(bool highlighter) const
{
    return highlighter ? m_highlighter : m_pen;
}

// Only an exact width is found: 4 gives its button, while 5 gives null.
PanelButton *DrawPanel::widthButton(double width) const
{
    for (const auto &[w, button] : m_widths) {
        if (w == width)
            return button;
    }
    return nullptr;
}

// Pairs outside the grid give null, such as a line with a solid fill, so callers have to check the
// result.
PanelButton *DrawPanel::shapeButton(ShapeKind kind, ShapeFill fill) const
{
    for (const ShapeEntry &shape : m_shapes) {
        if (shape.kind == kind && shape.fill == fill)
            return shape.button;
    }
    return nullptr;
}

} // namespace pictarra::app
