#pragma once

#include "plugins/file_selector/file_selector.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace pictarra::app {

// The picture did not reach the disk; what() is the reason, for "Couldn't save: " + reason.
// Whatever was at the path before is still there, whole.
class SaveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Save: the user picks where in the save dialog, then the picture is written there.
class SaveService
{
public:
    explicit SaveService(plugins::FileSelector &fileSelector);

    // Opens the save dialog suggesting "pictarra_<ms>.png" (the clock read now), then writes
    // `png` to the chosen path. The path, or none when the dialog was cancelled.
    // Throws SaveError.
    QCoro::Task<std::optional<QString>> savePng(QByteArray png);

    // Creates or replaces `path` with `bytes` through a temporary file in the same folder that
    // is synced and renamed over it, so a failure (a full disk, a folder we may not write to)
    // never leaves a truncated file in place of the old one. An existing file that is not
    // writable is left alone. Throws SaveError.
    static void writeFile(const QString &path, const QByteArray &bytes);

private:
    plugins::FileSelector &m_fileSelector;
};

} // namespace pictarra::app
