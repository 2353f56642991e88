/*
 * A page that keeps its inputs and callbacks as members, because the Save button reads both long
 * after construction.
 */
#pragma once

#include "app/models/app_settings.h"
#include "app/screens/plain_screen.h"

namespace pictarra::app {

// The compact preferences screen.
class MacPreferencesScreen : public PlainScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
        AppSettings settings;
    };
    struct Actions
    {
        std::function<void(const AppSettings &)> save;
        std::function<void()> back;
    };

    MacPreferencesScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);

private:
    Inputs m_inputs;
    Actions m_actions;
};

} // namespace pictarra::app
