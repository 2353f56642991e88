/*
 * A titled page whose one action is going back; with empty Inputs, its update has nothing to
 * refresh.
 */
#pragma once

#include "app/screens/plain_screen.h"

namespace pictarra::app {

class AboutScreen : public PlainScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
    };
    struct Actions
    {
        std::function<void()> back;
    };

    AboutScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &) { }
};

} // namespace pictarra::app
