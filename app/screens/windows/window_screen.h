#pragma once

#include "app/controls/chrome/app_window_bar.h"
#include "app/detached.h"
#include "app/screens/screen.h"

#include <QMargins>
#include <QList>

#include <functional>

namespace pictarra::app {

class LiquidBackground;

// The frame every window screen shares: the animated background filling the window, the window
// bar along its top and the screen's body below it. The background animates only while the
// controller says the window is shown.
class WindowScreen : public Screen
{
    Q_OBJECT
public:
    void setAnimationsEnabled(bool enabled) override;
    LiquidBackground *background() const { return m_background; }

protected:
    explicit WindowScreen(QWidget *parent = nullptr);

    // Puts the bar at the top and `body` below it, `bodyMargins` away from the window's edges
    // (the top one measured from the window's top, not from the bar).
    void setFrame(AppWindowBar::Content bar, QWidget *body, QMargins bodyMargins);
    // Esc that no control inside takes goes back, as the bar's back button does.
    void setBackAction(std::function<void()> back) { m_back = std::move(back); }

    void keyPressEvent(QKeyEvent *event) override;

private:
    LiquidBackground *m_background;
    std::function<void()> m_back;
};

// The round back button at the start of a window bar: `arrow_back_rounded`, 18, muted.
QWidget *makeBackButton(std::function<void()> onBack);

// For the steps a screen starts and does not wait for (a dialog, a folder picker): such an error
// has no one to go back to, so it is reported on stderr.
DetachedErrorHandler screenStepFailed(const char *step);

// Sets the Tab order to the given widgets, in this order.
void chainTabOrder(const QList<QWidget *> &widgets);

} // namespace pictarra::app
