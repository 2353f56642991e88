#pragma once

#include <QCoroTask>
#include <QString>

namespace pictarra::app {

// Shows a folder in the desktop's file manager: the file manager's own D-Bus interface first,
// which every common desktop's file manager offers, then the desktop's handler for folders.
// Throws std::runtime_error with the reason when neither shows it.
QCoro::Task<> showFolderInFileManager(QString folder);

} // namespace pictarra::app
