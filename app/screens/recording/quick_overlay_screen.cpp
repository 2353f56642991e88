#include "app/screens/recording/quick_overlay_screen.h"

namespace pictarra::app {

QuickOverlayScreen::QuickOverlayScreen(Inputs, Actions actions, QWidget *parent)
    : PlainScreen(QStringLiteral("Quick overlay"), parent)
{
    setButtons({
        { QStringLiteral("Screenshot"), std::move(actions.screenshot) },
        { QStringLiteral("Record full screen"), std::move(actions.recordFullScreen) },
        { QStringLiteral("Record an area"), std::move(actions.recordArea) },
        { QStringLiteral("Open recordings folder"), std::move(actions.openRecordingsFolder) },
        { QStringLiteral("Recording settings"), std::move(actions.recordingSettings) },
        { QStringLiteral("Close"), std::move(actions.close) },
    });
}

} // namespace pictarra::app
