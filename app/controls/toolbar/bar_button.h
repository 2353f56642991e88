#pragma once

#include "app/controls/toolbar/tool_button.h"

namespace pictarra::app {

struct BarButtonOptions
{
    QString tooltip;
    std::function<void()> onPressed;
    ToolIcon icon;
    bool active = false;
    bool enabled = true;
    bool danger = false;
};

// A button of the annotation toolbar's bar: 36 × 36, corners of 10, icon size 19 (shape
// pictures and colour discs 18). Disabled, it ignores presses.
class BarButton : public ToolButton
{
    Q_OBJECT
public:
    using Options = BarButtonOptions;
    static constexpr int kSize = 36;

    explicit BarButton(Options options, QWidget *parent = nullptr);

    // A rebuild: the same button showing new options.
    void setOptions(Options options);
};

} // namespace pictarra::app
