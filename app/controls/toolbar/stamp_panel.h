#pragma once

#include "app/controls/chrome/glass_container.h"
#include "app/models/annotation.h"

#include <functional>
#include <optional>
#include <vector>

namespace pictarra::app {

class PanelButton;

struct StampPanelInputs
{
    std::optional<AnnotationTool> tool;
    StampKind stampKind = StampKind::check;
};

struct StampPanelActions
{
    std::function<void(StampKind)> pickStamp;
};

// The stamps' pop-out panel on glass: one column of the six stamp glyphs. The current kind is
// marked only while the stamp tool is the active one.
class StampPanel : public GlassContainer
{
    Q_OBJECT
public:
    using Inputs = StampPanelInputs;
    using Actions = StampPanelActions;

    // The kinds in the panel's order, top to bottom.
    static const std::vector<StampKind> &kinds();

    StampPanel(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);
    using QWidget::update;

    PanelButton *stampButton(StampKind kind) const;

private:
    void refresh();

    Inputs m_inputs;
    Actions m_actions;
    std::vector<std::pair<StampKind, PanelButton *>> m_buttons;
};

} // namespace pictarra::app
