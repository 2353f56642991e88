#pragma once

#include "app/controls/chrome/glass_container.h"

#include <QCoroTask>
#include <QRgb>
#include <functional>
#include <vector>

namespace pictarra::app {

class ColorSwatch;
class CustomColorButton;

struct ColorPanelInputs
{
    QRgb color = 0xFFFF1F1F;
};

struct ColorPanelActions
{
    std::function<void(QRgb)> setColor;
};

// The colours' pop-out panel on glass: fifteen swatches and "Custom…", which opens the colour
// picker over the window and sets the colour it returns (a cancelled picker changes nothing).
class ColorPanel : public GlassContainer
{
    Q_OBJECT
public:
    using Inputs = ColorPanelInputs;
    using Actions = ColorPanelActions;

    // The swatches in order; the default annotation colour is the second.
    static const std::vector<QRgb> &swatchColors();

    ColorPanel(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);
    using QWidget::update;

    const std::vector<ColorSwatch *> &swatches() const { return m_swatches; }
    CustomColorButton *customButton() const { return m_custom; }

private:
    void refresh();
    QCoro::Task<> pickCustomColor();

    Inputs m_inputs;
    Actions m_actions;
    std::vector<ColorSwatch *> m_swatches;
    CustomColorButton *m_custom = nullptr;
};

} // namespace pictarra::app
