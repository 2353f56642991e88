/*
 * Feeds lists of arguments to ParseCommandLine and checks the action and the capture flag that
 * come back. The cases sit in one table that a single loop walks, so a new rule needs only a new
 * row.
 */
#include "host/command_line.h"

#include <gtest/gtest.h>

namespace {

using pictarra::host::CommandLineAction;
using pictarra::host::ParseCommandLine;

TEST(HostCommandLine, PicksTheActionAndTheCaptureAndLeavesEverythingElseToTheProgram)
{
    // Rows that leave out capture expect false, from the member's initializer. Words after "--"
    // are not read as options, and asking for help drops a capture: "--capture --help" gives
    // PrintHelp with capture false.
    const struct
    {
        std::vector<std::string> arguments;
        CommandLineAction action;
        bool capture = false;
    } cases[] = {
        { {}, CommandLineAction::Run },
        { { "--version" }, CommandLineAction::PrintVersion },
        { { "--help" }, CommandLineAction::PrintHelp },
        { { "-h" }, CommandLineAction::PrintHelp },
        // Qt's own options and whatever else reach the program untouched.
        { { "-platform", "offscreen" }, CommandLineAction::Run },
        { { "--platform", "xcb", "--version" }, CommandLineAction::PrintVersion },
        { { "--versions" }, CommandLineAction::Run },
        { { "-help" }, CommandLineAction::Run },
        // The first of the two wins, as it does for most programs.
        { { "--help", "--version" }, CommandLineAction::PrintHelp },
        { { "--", "--help" }, CommandLineAction::Run },
        { { "--capture" }, CommandLineAction::Run, true },
        { { "-platform", "xcb", "--capture" }, CommandLineAction::Run, true },
        { { "--", "--capture" }, CommandLineAction::Run, false },
        { { "--capture", "--help" }, CommandLineAction::PrintHelp, false },
    };
    for (const auto &c : cases) {
        std::string shown;
        // The rows have no names, so the joined arguments tell which one failed; the row without
        // arguments prints nothing.
        for (const std::string &argument : c.arguments)
            shown += argument + ' ';
        const auto line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.capture, c.capture) << shown;
    }
}

} // namespace
