/*
 * Passes its title to the base page and gives it one Back button carrying the caller's callback.
 */
#include "app/screens/about_screen.h"

namespace pictarra::app {

AboutScreen::AboutScreen(Inputs, Actions actions, QWidget *parent)
    : PlainScreen(QStringLiteral("About"), parent)
{
    setButtons({ { QStringLiteral("Back"), std::move(actions.back) } });
}

} // namespace pictarra::app
