/*
 * Builds a column of buttons, one per stamp kind, and reports a press through the pickStamp
 * action. A press marks nothing by itself: the mark moves when the owner calls update with new
 * inputs, which refresh compares with each button's kind.
 */
#include "app/controls/toolbar/stamp_panel.h"

#include "app/controls/toolbar/panel_button.h"

#include <QVBoxLayout>

namespace pictarra::app {

const std::vector<StampKind> &StampPanel::kinds()
{
    static const std::vector<StampKind> order { StampKind::check, StampKind::arrow,
                                                StampKind::cross, StampKind::heart,
                                                StampKind::star,  StampKind::question };
    return order;
}

StampPanel::StampPanel(Inputs inputs, Actions actions, QWidget *parent)
    : GlassContainer(nullptr, { .padding = QMargins(7, 7, 7, 7), .radius = 16, .blur = 14 }, parent)
    , m_inputs(inputs)
    , m_actions(std::move(actions))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // Six 38 px buttons, five gaps of 4 and 7 px padding give 262 high and 52 wide, the size
    // toolbarPanelSize places this panel by.
    column->setSpacing(4);
    for (const StampKind kind : kinds()) {
        auto *button = new PanelButton({
            .active = false,
            .onPressed =
                [this, kind] {
                    // The local copy keeps the function alive for the whole call, whatever the
                    // call does to the panel.
                    if (const auto pickStamp = m_actions.pickStamp)
                        pickStamp(kind);
                },
            .icon = tool_icon::Glyph { stampGlyphName(kind).toString() },
            .tooltip = {},
        });
        m_buttons.emplace_back(kind, button);
        column->addWidget(button);
    }
    setChild(content);
    refresh();
}

void StampPanel::update(const Inputs &inputs)
{
    m_inputs = inputs;
    refresh();
}

void StampPanel::refresh()
{
    // An empty tool compares unequal to stamp, so without a tool no button is marked.
    for (const auto &[kind, button] : m_buttons)
        button->setActive(m_inputs.tool == AnnotationTool::stamp && m_inputs.stampKind == kind);
}

PanelButton *StampPanel::stampButton(StampKind kind) const
{
    for (const auto &[k, button] : m_buttons) {
        if (k == kind)
            return button;
    }
    return nullptr;
}

} // namespace pictarra::app
