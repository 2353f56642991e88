/*
 * Hands one set of options to the tool button as tooltip, press handler, enabled state and face;
 * construction and later changes share that path.
 */
#include "app/controls/toolbar/bar_button.h"

namespace pictarra::app {

BarButton::BarButton(Options options, QWidget *parent)
    : ToolButton({ .size = kSize, .radius = 10, .iconSize = 19, .glyphSize = 18 }, parent)
{
    setOptions(std::move(options));
}

void BarButton::setOptions(Options options)
{
    setTooltipText(options.tooltip);
    setOnPressed(std::move(options.onPressed));
    setEnabled(options.enabled);
    setFace(options.icon, options.active, options.danger);
}

} // namespace pictarra::app
