/*
 * A page showing a name that update can replace at any time, while the callbacks are handed over
 * once at construction.
 */
#pragma once

#include "app/screens/plain_screen.h"

namespace pictarra::app {

class ProfileScreen : public PlainScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
        QString displayName;
    };
    struct Actions
    {
        std::function<void(const QString &)> rename;
        std::function<void()> back;
    };

    ProfileScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);
};

} // namespace pictarra::app
