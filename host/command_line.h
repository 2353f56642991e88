#pragma once

#include <string>
#include <vector>

namespace pictarra::host {

// What the command line asks of this start, decided before anything needs a display.
enum class CommandLineAction { Run, PrintVersion, PrintHelp };

// --version and --help end the start at once; every other argument goes on to the application
// (and to Qt, which takes its own -platform, -display and friends from it).
CommandLineAction ParseCommandLine(const std::vector<std::string> &arguments);

// "pictarra 1.0.0+1"
std::string VersionText();
// The usage text of --help.
std::string HelpText();

} // namespace pictarra::host
