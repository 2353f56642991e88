#include "host/command_line.h"

namespace pictarra::host {

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--capture"))
            line.capture = true;
    }
    return line;
}

} // namespace pictarra::host
