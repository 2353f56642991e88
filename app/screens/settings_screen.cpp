/*
 * Maps the buttons of a plain screen to the callbacks it was given.
 */
#include "app/screens/settings_screen.h"

namespace pictarra::app {

SettingsScreen::SettingsScreen(Inputs inputs, Actions actions, QWidget *parent)
    : PlainScreen(QStringLiteral("Settings"), parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
{
    // Each button's function holds its own copy of the mode and looks up the callback when
    // clicked.
    auto preview = [this](ThemeMode mode) {
        return [this, mode] {
            if (m_actions.themePreview)
                m_actions.themePreview(mode);
        };
    };
    setButtons({
        { QStringLiteral("Light"), preview(ThemeMode::light) },
        { QStringLiteral("Dark"), preview(ThemeMode::dark) },
        { QStringLiteral("System"), preview(ThemeMode::system) },
        { QStringLiteral("Save"),
          [this] {
              // Reads m_inputs at the click, so settings that arrived through update() are the
              // ones saved.
              if (m_actions.save)
                  m_actions.save(m_inputs.settings);
          } },
        { QStringLiteral("Back"), m_actions.back },
    });
}

void SettingsScreen::update(const Inputs &inputs)
{
    m_inputs = inputs;
}

} // namespace pictarra::app
