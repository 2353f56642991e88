#pragma once

#include "app/controls/chrome/glass_container.h"
#include "app/models/annotation.h"

#include <functional>
#include <optional>
#include <vector>

namespace pictarra::app {

class PanelButton;

struct DrawPanelInputs
{
    std::optional<AnnotationTool> tool;
    ShapeKind shapeKind = ShapeKind::rectangle;
    ShapeFill shapeFill = ShapeFill::none;
    double strokeWidth = 4;
};

struct DrawPanelActions
{
    std::function<void(bool highlighter)> pickPen;
    std::function<void(ShapeKind, ShapeFill)> pickShape;
    std::function<void(double width)> setLineWidth;
};

// The draw tools' pop-out panel on glass: pen and highlighter, the four line widths and the
// twelve shapes. A pure view of its inputs.
class DrawPanel : public GlassContainer
{
    Q_OBJECT
public:
    using Inputs = DrawPanelInputs;
    using Actions = DrawPanelActions;

    // The line widths offered, thinnest first.
    static const std::vector<double> &lineWidths();

    DrawPanel(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);
    using QWidget::update;

    const Inputs &inputs() const { return m_inputs; }
    PanelButton *penButton(bool highlighter) const;
    PanelButton *widthButton(double width) const; // null for a width not offered
    PanelButton *shapeButton(ShapeKind kind, ShapeFill fill) const; // null for one not offered

private:
    struct ShapeEntry
    {
        ShapeKind kind;
        ShapeFill fill;
        PanelButton *button;
    };

    void refresh();

    Inputs m_inputs;
    Actions m_actions;
    PanelButton *m_pen = nullptr;
    PanelButton *m_highlighter = nullptr;
    std::vector<std::pair<double, PanelButton *>> m_widths;
    std::vector<ShapeEntry> m_shapes;
};

} // namespace pictarra::app
