#include "app/screens/recording/recording_screen.h"

namespace pictarra::app {

RecordingScreen::RecordingScreen(Inputs, Actions, QWidget *parent)
    : PlainScreen(QStringLiteral("Recording"), parent)
{ }

QCoro::Task<> RecordingScreen::stop()
{
    co_return;
}

QCoro::Task<> RecordingScreen::togglePause()
{
    co_return;
}

} // namespace pictarra::app
