/*
 * Feeds one options struct into ToolButton's protected setters, for a button whose face is never
 * the red one.
 */
#include "app/controls/toolbar/panel_button.h"

namespace pictarra::app {

PanelButton::PanelButton(Options options, QWidget *parent)
    : ToolButton({ .size = kSize, .radius = 10, .iconSize = 20, .glyphSize = 20 }, parent)
{
    setOptions(std::move(options));
}

void PanelButton::setOptions(Options options)
{
    setTooltipText(options.tooltip);
    setOnPressed(std::move(options.onPressed));
    setFace(options.icon, options.active, false);
}

void PanelButton::setActive(bool active)
{
    // Passing the current icon back changes only the mark.
    setFace(toolIcon(), active, false);
}

} // namespace pictarra::app
