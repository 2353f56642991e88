#pragma once

#include "app/screens/windows/window_screen.h"

#include <QString>
#include <functional>

namespace pictarra::app {

class ShortcutChip;

// The start page: the program runs in the background, the capture action, the capture shortcut
// and whether it is registered, and the ways to the settings, about and profile screens, to the
// tray and out. Built from its inputs only.
class HomeScreen : public WindowScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
        QString shortcutLabel;
        bool shortcutActive = true;
    };
    struct Actions
    {
        std::function<void()> onCapture;
        std::function<void()> onOpenSettings;
        std::function<void()> onAbout;
        std::function<void()> onProfile;
        std::function<void()> onQuit;
        std::function<void()> onMinimize;
        // Not offered while recording is not available.
        std::function<void()> onRecord;
    };

    HomeScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);

private:
    Actions m_actions;
    ShortcutChip *m_chip;
};

} // namespace pictarra::app
