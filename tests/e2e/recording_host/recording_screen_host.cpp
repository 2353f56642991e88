// The recording screen on the desktop as the program shows it: a frameless, always-on-top,
// see-through window over the primary screen holding the screen, the native recorder answering
// "pictarra/recorder" for that window, and the recorder client between them.
//   recording_screen_host --area X,Y,W,H --folder DIR [--countdown N] [--theme light|dark]
// Prints "recording <controls bar x y w h> <pause x y> <stop x y>" (screen pixels) once the
// recorder runs, "saved <path>" or "failed <message>" at the end. Reads commands on stdin, one a
// line: "pen", "highlighter", "rectangle" (choose that tool), "none" (no tool), "stop" (as the
// controls bar's stop button).
#include "app/controls/annotation/annotation_session.h"
#include "app/controls/chrome/icon_button.h"
#include "app/controls/recording/controls_bar.h"
#include "app/detached.h"
#include "app/screens/recording/recording_screen.h"
#include "app/services/recorder_service.h"
#include "app/theme/app_fonts.h"
#include "app/theme/app_theme.h"
#include "engine/binary_messenger.h"
#include "host/recorder/qt_recorder_window.h"
#include "host/recorder/recorder_handler.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoroTask>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>

using namespace pictarra;

namespace {

QPoint centre(const QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addOption({ "area", "Region to record, window coordinates.", "x,y,w,h" });
    parser.addOption({ "folder", "Recordings folder.", "dir" });
    parser.addOption({ "countdown", "Countdown seconds.", "n", "0" });
    parser.addOption({ "theme", "light or dark.", "mode", "dark" });
    parser.process(application);
    const QStringList a = parser.value("area").split(QLatin1Char(','));
    if (a.size() != 4) {
        std::fprintf(stderr, "--area x,y,w,h\n");
        return 2;
    }
    const QRectF area(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble());
    app::loadAppFonts();
    app::applyAppTheme(parser.value("theme") == QLatin1String("light") ? app::ThemeMode::light
                                                                       : app::ThemeMode::dark,
                       app::Brightness::dark);

    // The window as the controller leaves it for a recording: a see-through cover, on top.
    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setWindowTitle(QStringLiteral("Pictarra"));
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);

    engine::BinaryMessenger messenger;
    recorder::RecorderHandler handler(messenger,
                                      std::make_unique<recorder::QtRecorderWindow>(&window));
    app::RecorderService service(messenger);

    const app::RecordingSettings settings = app::RecordingSettings().copyWith(
        { .cursor = false, // the pictures read back stay free of the pointer
          .countdown = parser.value("countdown").toInt(),
          .folder = std::optional<QString>(parser.value("folder")) });
    const auto finish = [&](const char *word, const QString &text, int code) {
        std::printf("%s %s\n", word, qPrintable(text));
        std::fflush(stdout);
        QTimer::singleShot(0, &application, [&service, &application, code] {
            auto off = service.setClickThrough(false);
            QTimer::singleShot(200, &application, [&application, code] { application.exit(code); });
            (void)off;
        });
    };
    auto *screen = new app::RecordingScreen(
        { area, settings, &service, false },
        { .onFinished = [&](const QString &path) { finish("saved", path, 0); },
          .onError = [&](const QString &message) { finish("failed", message, 1); } });
    layout->addWidget(screen);
    window.show();
    screen->setFocus();

    QTimer watch;
    bool reported = false;
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        if (reported || screen->stage() != app::RecordingScreen::Stage::recording)
            return;
        reported = true;
        const app::ControlsBar *bar = screen->controlsBar();
        const QRect g(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        const QPoint pause = centre(bar->pauseButton());
        const QPoint stop = centre(bar->stopButton());
        std::printf("recording %d %d %d %d %d %d %d %d\n", g.x(), g.y(), g.width(), g.height(),
                    pause.x(), pause.y(), stop.x(), stop.y());
        std::fflush(stdout);
    });
    watch.start(50);

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &window, [&] {
        char line[128];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            commands.setEnabled(false);
            return;
        }
        line[n] = 0;
        app::AnnotationSession &session = screen->session();
        for (const QString &command : QString::fromUtf8(line).split(QLatin1Char('\n'))) {
            if (command == QLatin1String("pen"))
                session.pickPen(false);
            else if (command == QLatin1String("highlighter"))
                session.pickPen(true);
            else if (command == QLatin1String("rectangle"))
                session.pickShape(app::ShapeKind::rectangle, app::ShapeFill::none);
            else if (command == QLatin1String("none"))
                session.setTool(std::nullopt);
            else if (command == QLatin1String("stop"))
                app::runDetached(screen->stop(), [](std::exception_ptr) { });
        }
        std::printf("tool %s\n", session.tool() ? "chosen" : "none");
        std::fflush(stdout);
    });
    return application.exec();
}
