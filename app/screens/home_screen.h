/*
 * The main menu page: its callbacks are fixed at construction, and update replaces only the hot
 * key text.
 */
#pragma once

#include "app/screens/plain_screen.h"

namespace pictarra::app {

class HomeScreen : public PlainScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
        QString hotKeyLabel;
        // When false, " (inactive)" is appended to the label, so "Ctrl+K" would read "Ctrl+K
        // (inactive)".
        bool hotKeyActive = true;
    };
    struct Actions
    {
        std::function<void()> capture;
        std::function<void()> changeShortcut;
        std::function<void()> about;
        std::function<void()> profile;
        std::function<void()> quit;
        std::function<void()> minimizeToTray;
        std::function<void()> record; // empty while recording is not offered
    };

    HomeScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);

private:
    Actions m_actions;
};

} // namespace pictarra::app
