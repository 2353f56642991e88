/*
 * Declares a settings screen that keeps copies of its inputs and callbacks.
 */
#pragma once

#include "app/models/app_settings.h"
#include "app/screens/plain_screen.h"

namespace pictarra::app {

class SettingsScreen : public PlainScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
        AppSettings settings;
        bool recordingTabOffered = false;
    };
    struct Actions
    {
        std::function<void(const AppSettings &)> save;
        std::function<void(ThemeMode)> themePreview;
        std::function<void()> back;
    };

    SettingsScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    // Replaces the held inputs and leaves the buttons as they are; the next save hands on the new
    // settings.
    void update(const Inputs &inputs);

private:
    Inputs m_inputs;
    Actions m_actions;
};

} // namespace pictarra::app
