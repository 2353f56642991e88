#include "host/command_line.h"
#include "host/display_platform.h"
#include "host/engine_host_window.h"
#include "host/single_instance.h"
#include "plugins/assets/asset_path.h"

#include <QApplication>
#include <QIcon>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

QtMessageHandler previousHandler = nullptr;
bool startingUp = true;

// Qt's words when its connection to the X server is gone (the server ended: a logout).
bool isLostDisplay(const QString &message)
{
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

// Two ways of ending that must not run the usual exit:
// - Qt gives up with a fatal message when it cannot reach the display at start, and so no host
//   window can exist: that is exit code 1, not an abort.
// - When the X server goes away, Qt says so and calls exit(), from whichever thread noticed
//   first (the OpenGL thread among them). exit() runs the destructors of global objects while
//   other threads (D-Bus, OpenGL, the X event reader) still use them, which now and then ends in
//   a crash. Nothing is left to keep (settings are written when they change): end at once.
void exitOnLostDisplay(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if ((type == QtFatalMsg && startingUp) || isLostDisplay(message)) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::fflush(stderr);
        ::_exit(1);
    }
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

} // namespace

int main(int argc, char **argv)
{
    using namespace pictarra::host;

    const CommandLine commandLine =
        ParseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    switch (commandLine.action) {
    case CommandLineAction::PrintVersion:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case CommandLineAction::PrintHelp:
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    case CommandLineAction::Run:
        break;
    }

    const DisplayChoice display = chooseDisplayPlatform();

    SingleInstance instance(SingleInstance::defaultLocation());
    if (instance.acquire() == SingleInstance::Role::Secondary) {
        SingleInstance::notifyRunning(instance.location(),
                                      commandLine.capture ? SingleInstance::Request::Capture
                                                          : SingleInstance::Request::Activate);
        return 0;
    }

    // X11 names the window's class after the program name in argv[0]: keep it "pictarra" however
    // the program was started.
    static char programName[] = "pictarra";
    std::vector<char *> qtArgv { programName };
    qtArgv.insert(qtArgv.end(), argv + std::min(argc, 1), argv + argc);
    int qtArgc = int(qtArgv.size());
    qtArgv.push_back(nullptr);

    previousHandler = qInstallMessageHandler(exitOnLostDisplay);
    QApplication app(qtArgc, qtArgv.data());
    startingUp = false;
    restoreDisplayEnvironment(display);

    QApplication::setOrganizationName(QStringLiteral("Norvale"));
    QApplication::setApplicationName(QStringLiteral("Pictarra"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0+1"));
    QApplication::setDesktopFileName(QStringLiteral("pictarra"));
    QApplication::setWindowIcon(
        QIcon(pictarra::plugins::assetPath(QStringLiteral("assets/images/app_logo.png"))));
    // A tray program: closing or hiding its window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    if (!instance.listen()) {
        // The program still works; only a later start cannot bring this one forward.
        std::fprintf(stderr,
                     "Pictarra: later starts cannot reach this one: %s. Starting Pictarra again "
                     "will not bring this window forward.\n",
                     qPrintable(instance.errorString()));
    }

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    EngineHostWindow window(arguments);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     &EngineHostWindow::Activate);
    QObject::connect(&instance, &SingleInstance::captureRequested, &window,
                     &EngineHostWindow::Capture);
    if (!window.Launch(QStringLiteral("Pictarra"), QPoint(10, 10), QSize(1280, 720))) {
        return 1;
    }
    window.SetQuitWhenClosed(true);
    // Delivered after the application's start-up step, which was queued first: the capture
    // finds the settings loaded and the tray built.
    if (commandLine.capture)
        window.Capture();

    showDisplayNoticeOnce(display);
    return app.exec();
}
