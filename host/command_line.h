#pragma once

#include <QStringList>

namespace pictarra::host {

// What the command line asks of this start.
struct CommandLine
{
    // "--capture": take a screenshot now, in the running instance or in this one once it runs.
    // This is what a desktop's own keyboard settings bind where no global shortcut can be had.
    bool capture = false;
};

// Reads the options of the program's own; every other argument is left to the application, as
// before, so nothing that was accepted is refused now.
CommandLine parseCommandLine(const QStringList &arguments);

} // namespace pictarra::host
