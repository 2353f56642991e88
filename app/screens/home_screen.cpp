/*
 * Builds the main menu once from the callbacks passed in, then shows the hot key label, which
 * update can change later without touching the buttons.
 */
#include "app/screens/home_screen.h"

namespace pictarra::app {

HomeScreen::HomeScreen(Inputs inputs, Actions actions, QWidget *parent)
    : PlainScreen(QStringLiteral("Pictarra"), parent)
    , m_actions(std::move(actions))
{
    std::vector<Button> buttons {
        { QStringLiteral("Capture"), m_actions.capture },
        { QStringLiteral("Change shortcut"), m_actions.changeShortcut },
        { QStringLiteral("About"), m_actions.about },
        { QStringLiteral("Profile"), m_actions.profile },
        { QStringLiteral("Minimise to tray"), m_actions.minimizeToTray },
        { QStringLiteral("Quit Pictarra"), m_actions.quit },
    };
    // Index 1 puts Record between Capture and Change shortcut; with an empty callback the menu
    // keeps its six fixed buttons.
    if (m_actions.record)
        buttons.insert(buttons.begin() + 1, { QStringLiteral("Record"), m_actions.record });
    setButtons(std::move(buttons));
    update(inputs);
}

void HomeScreen::update(const Inputs &inputs)
{
    setText(inputs.hotKeyLabel + (inputs.hotKeyActive ? QString() : QStringLiteral(" (inactive)")));
}

} // namespace pictarra::app
