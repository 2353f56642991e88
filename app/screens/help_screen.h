/*
 * A page that takes its callback once, at construction, while its label can be replaced later
 * through update.
 */
#pragma once

#include "app/screens/plain_screen.h"

namespace pictarra::app {

class HelpScreen : public PlainScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
        QString hotKeyLabel;
    };
    struct Actions
    {
        std::function<void()> back;
    };

    HelpScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);
};

} // namespace pictarra::app
