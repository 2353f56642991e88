#pragma once

#include "app/controls/toolbar/tool_button.h"

namespace pictarra::app {

struct PanelButtonOptions
{
    bool active = false;
    std::function<void()> onPressed;
    ToolIcon icon;
    QString tooltip; // none when empty
};

// A button of the toolbar's pop-out panels: 38 × 38, corners of 10, icon size 20 (shape pictures
// 20 too).
class PanelButton : public ToolButton
{
    Q_OBJECT
public:
    using Options = PanelButtonOptions;
    static constexpr int kSize = 38;

    explicit PanelButton(Options options, QWidget *parent = nullptr);

    void setOptions(Options options);
    // A rebuild that changes only whether the button is active.
    void setActive(bool active);
};

} // namespace pictarra::app
