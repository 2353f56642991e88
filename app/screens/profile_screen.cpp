/*
 * Shows the display name as the text of a plain page whose single button runs the Back callback.
 */
#include "app/screens/profile_screen.h"

namespace pictarra::app {

ProfileScreen::ProfileScreen(Inputs inputs, Actions actions, QWidget *parent)
    : PlainScreen(QStringLiteral("Profile"), parent)
{
    setButtons({ { QStringLiteral("Back"), std::move(actions.back) } });
    update(inputs);
}

void ProfileScreen::update(const Inputs &inputs)
{
    setText(inputs.displayName);
}

} // namespace pictarra::app
