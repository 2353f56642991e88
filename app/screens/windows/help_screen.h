#pragma once

#include "app/screens/windows/window_screen.h"

#include <QString>

#include <functional>

namespace pictarra::app {

class StyledText;

// Short usage tips in four sections, with the capture shortcut in force.
class HelpScreen : public WindowScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
        QString shortcutLabel;
    };
    struct Actions
    {
        std::function<void()> onBack;
    };

    HelpScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);

    // "Press <shortcut>, or left-click the tray icon"
    static QString captureTip(const QString &shortcutLabel);

private:
    Actions m_actions;
    StyledText *m_captureTip = nullptr;
};

} // namespace pictarra::app
