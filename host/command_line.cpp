/*
 * Reduces the arguments to one action and a capture flag in a single pass, and supplies the
 * version and help texts as strings, leaving the printing to the caller.
 */
#include "host/command_line.h"

namespace pictarra::host {

CommandLine ParseCommandLine(const std::vector<std::string> &arguments)
{
    CommandLine line;
    for (const std::string &argument : arguments) {
        // Past "--" nothing is an option of ours.
        if (argument == "--")
            break;
        // Returns at once and drops a --capture seen earlier. Whichever of help and version comes
        // first decides: "--capture --version --help" yields PrintVersion with capture false.
        if (argument == "--help" || argument == "-h")
            return { CommandLineAction::PrintHelp, false };
        if (argument == "--version")
            return { CommandLineAction::PrintVersion, false };
        // Keeps looping, since a --help or --version further on still takes over. An argument that
        // matches nothing here is passed over without an error.
        if (argument == "--capture")
            line.capture = true;
    }
    return line;
}

std::string VersionText()
{
    return std::string("pictarra ") + PICTARRA_VERSION + "\n";
}

std::string HelpText()
{
    return R"(Usage: pictarra [--capture | --help | --version]

A screenshot tool that lives in the system tray. Started without options it waits in the tray
for its shortcut (Ctrl+Shift+S unless changed); starting it again while it runs brings up its
home window.

Options:
  --capture    hand a capture to the running Pictarra, starting it if none runs
  --help, -h   show this text
  --version    print the version

Files:
  $XDG_CONFIG_HOME/Norvale/Pictarra/settings.json
               the settings (XDG_CONFIG_HOME defaults to ~/.config)
  $XDG_CONFIG_HOME/autostart/pictarra.desktop
               present while "Start Pictarra when you log in" is on

Environment:
  PICTARRA_UPLOAD_URL  upload to this address instead of https://catbox.moe/user/api.php
  PICTARRA_NO_OPENGL   1 draws the windows' background as a still gradient, without OpenGL

Exit status: 0 after quitting, for a start that woke the running Pictarra, and for --help and
--version; 1 when no window can be made (no display to connect to).
)";
}

} // namespace pictarra::host
