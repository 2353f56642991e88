#pragma once

#include <QString>
#include <QCoroTask>
#include <optional>

namespace pictarra::plugins {

class FileSelector
{
public:
    virtual ~FileSelector() = default;
    // Save dialog with a suggested file name; none when cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString suggestedName) = 0;
    // Folder picker, optionally starting in a folder; none when cancelled.
    virtual QCoro::Task<std::optional<QString>> pickFolder(std::optional<QString> start) = 0;
};

} // namespace pictarra::plugins
