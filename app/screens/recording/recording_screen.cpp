#include "app/screens/recording/recording_screen.h"

namespace pictarra::app {

RecordingScreen::RecordingScreen(Inputs, Actions, QWidget *parent)
    : PlainScreen(QStringLiteral("Recording"), parent)
{ }

} // namespace pictarra::app
