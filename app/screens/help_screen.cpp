/*
 * Shows the hot key label as the text of a plain page whose single button runs the Back callback.
 */
#include "app/screens/help_screen.h"

namespace pictarra::app {

HelpScreen::HelpScreen(Inputs inputs, Actions actions, QWidget *parent)
    : PlainScreen(QStringLiteral("Help"), parent)
{
    setButtons({ { QStringLiteral("Back"), std::move(actions.back) } });
    update(inputs);
}

void HelpScreen::update(const Inputs &inputs)
{
    setText(inputs.hotKeyLabel);
}

} // namespace pictarra::app
