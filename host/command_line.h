#pragma once

#include <string>
#include <vector>

namespace pictarra::host {

// What the command line asks of this start, decided before anything needs a display.
enum class CommandLineAction { Run, PrintVersion, PrintHelp };

struct CommandLine
{
    CommandLineAction action = CommandLineAction::Run;
    // "--capture": take a screenshot now, in the running instance or in this one once it runs.
    // This is what a desktop's own keyboard settings bind where no global shortcut can be had.
    bool capture = false;
};

// --version and --help end the start at once; every other argument goes on to the application
// (and to Qt, which takes its own -platform, -display and friends from it), so nothing that was
// accepted is refused now.
CommandLine ParseCommandLine(const std::vector<std::string> &arguments);

// "pictarra 1.0.0+1"
std::string VersionText();
// The usage text of --help.
std::string HelpText();

} // namespace pictarra::host
