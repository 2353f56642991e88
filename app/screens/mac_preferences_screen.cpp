/*
 * Holds a copy of the settings and passes it to the save callback when Save is pressed.
 */
#include "app/screens/mac_preferences_screen.h"

namespace pictarra::app {

MacPreferencesScreen::MacPreferencesScreen(Inputs inputs, Actions actions, QWidget *parent)
    : PlainScreen(QStringLiteral("Preferences"), parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
{
    setButtons({
        { QStringLiteral("Save"),
          [this] {
              // Reads m_inputs at the moment of the press, so settings replaced by update are the
              // ones saved.
              if (m_actions.save)
                  m_actions.save(m_inputs.settings);
          } },
        { QStringLiteral("Back"), m_actions.back },
    });
}

void MacPreferencesScreen::update(const Inputs &inputs)
{
    m_inputs = inputs;
}

} // namespace pictarra::app
