#pragma once

#include "app/screens/windows/window_screen.h"

#include <QUrl>

#include <functional>

namespace pictarra::app {

// Logo, wordmark, version, what the program does, the maker and a link to the project's page.
class AboutScreen : public WindowScreen
{
    Q_OBJECT
public:
    struct Inputs
    {
    };
    struct Actions
    {
        std::function<void()> onBack;
        // Opens a web address in the default browser.
        std::function<void(const QUrl &)> onOpenUrl;
    };

    // The project's page, shown and opened by the link.
    static QUrl webAddress();
    static QString legalNotice();

    AboutScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &) { }

private:
    Actions m_actions;
};

} // namespace pictarra::app
