// The animated background's cost, in a window the size of the home window (480 × 460) with the
// window bar, two glass panels and pill buttons over it: CPU use of the process (all its threads,
// the software OpenGL rasteriser's included) while shown and while hidden, the number of ticks
// it ran, and the proportional set size (PSS) before OpenGL was ever used, while shown and 3 s
// after hiding.
//
//   background_bench [shown seconds] [hidden seconds]     (defaults 25 and 10)
//
// Runs on an X desktop (bench/run-background-bench.sh starts one). Prints one figure per line.
#include "app/controls/chrome/app_window_bar.h"
#include "app/controls/chrome/glass_container.h"
#include "app/controls/chrome/liquid_background.h"
#include "app/controls/chrome/pill_button.h"
#include "app/theme/app_fonts.h"
#include "app/theme/theme_brightness.h"
#include "app/theme/vesper_palette.h"
#include "app/theme/vesper_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <QMap>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace pictarra::app;

namespace {

// PSS, and the private part (USS) that does not depend on what other processes share.
struct Memory
{
    long pss = 0;
    long privateKiB = 0;
};

// Reads the kernel's totals for this process, in KiB. If the file cannot be opened, both figures
// stay 0.
Memory memory()
{
    Memory m;
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Takes the number after the colon: "Pss:   1234 kB" is cut to "1234 kB", then to "1234".
        // A line that holds no number there gives 0.
        const long kib = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
        // The colon in the prefix keeps out longer keys that also start with "Pss", such as
        // "Pss_Anon", which would overwrite the total.
        if (line.startsWith("Pss:"))
            m.pss = kib;
        else if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
            m.privateKiB += kib;
    }
    return m;
}

// The largest contributors to PSS, by mapped file (anonymous memory as "[anon]").
void printPssByMapping(const char *when)
{
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QMap<QString, long> byName;
    QString name;
    // The file lists a header line for each mapping followed by its figures, so the name found
    // last is the owner of the Pss lines that come after it.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A header starts with an address range such as "7f00-7f10", then permissions, offset,
        // device and inode; a sixth field, if there is one, is the name. The dash is looked for in
        // the first field only, because paths may contain dashes too.
        if (fields.size() >= 5 && fields[0].contains('-') && !line.endsWith("kB")) {
            name = fields.size() > 5 ? QString::fromLocal8Bit(fields[5]) : QStringLiteral("[anon]");
        } else if (line.startsWith("Pss:")) {
            // A library is usually mapped in several pieces, so their sizes are added up under one
            // name.
            byName[name] += fields.value(1).toLong();
        }
    }
    // The map is ordered by name; putting the size first in each pair lets the default pair
    // comparison sort by size, largest first.
    QList<QPair<long, QString>> sorted;
    for (auto it = byName.begin(); it != byName.end(); ++it)
        sorted.append({ it.value(), it.key() });
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    std::printf("  largest PSS %s:", when);
    for (int i = 0; i < qMin(8, int(sorted.size())); ++i)
        std::printf(" %s %.1f MiB;", qPrintable(sorted[i].second.section(QLatin1Char('/'), -1)),
                    sorted[i].first / 1024.0);
    std::printf("\n");
}

// User plus system time used so far by all threads of the process. Only the difference between two
// calls is of use.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits in a nested event loop instead of sleeping, so timers, painting and animation go on during
// the wait.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Builds one glass panel with the labels stacked above a row of buttons. The buttons arrive
// without a parent and become children of the panel's content through its layout.
QWidget *panel(const QString &eyebrow, const QString &title, const QString &body,
               QList<QWidget *> buttons)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *small = new QLabel(eyebrow);
    small->setFont(VesperPalette::light().eyebrow().font);
    column->addWidget(small);
    auto *heading = new QLabel(title);
    heading->setFont(outfitFont(20, 700));
    column->addWidget(heading);
    auto *text = new QLabel(body);
    text->setWordWrap(true);
    column->addWidget(text);
    auto *row = new QHBoxLayout;
    for (QWidget *button : buttons)
        row->addWidget(button);
    row->addStretch(1);
    column->addLayout(row);
    return new GlassContainer(content);
}

// Both branches return a LiquidBackground under the type QWidget, and main casts it back without a
// check, so any further branch must return one as well.
QWidget *homeLikeWindow()
{
    // BENCH_BACKGROUND_ONLY=1 leaves the bar and panels out, to tell their share apart.
    if (qEnvironmentVariableIsSet("BENCH_BACKGROUND_ONLY")) {
        auto *window = new LiquidBackground(new QWidget);
        window->resize(480, 460);
        return window;
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppWindowBar(
        { .title = {}, .tabBar = nullptr, .leading = nullptr, .actions = {}, .showBrand = true }));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(18, 18, 18, 18);
    body->setSpacing(14);
    body->addWidget(
        panel(QStringLiteral("READY"), QStringLiteral("Take a screenshot"),
              QStringLiteral("Press Ctrl+Shift+S anywhere, or click the tray icon."),
              { new PillButton(
                  QStringLiteral("Capture"), [] {},
                  { .icon = QStringLiteral("photo_camera"), .glass = false, .compact = false }) }));
    body->addWidget(
        panel(QStringLiteral("SHORTCUT"), QStringLiteral("Ctrl+Shift+S"), QStringLiteral("Active"),
              { new PillButton(
                  QStringLiteral("Change"), [] {},
                  { .icon = QStringLiteral("keyboard"), .glass = true, .compact = true }) }));
    body->addStretch(1);
    // The stretch factor gives the body all the height the window bar leaves.
    column->addLayout(body, 1);
    auto *window = new LiquidBackground(content);
    window->resize(480, 460);
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int shownSeconds = argc > 1 ? std::atoi(argv[1]) : 25;
    const int hiddenSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
    applyAppTheme(app, Brightness::dark);
    if (qEnvironmentVariableIsSet("BENCH_POOL"))
        QThreadPool::globalInstance()->setMaxThreadCount(
            qEnvironmentVariableIntValue("BENCH_POOL"));

    auto *window = static_cast<LiquidBackground *>(homeLikeWindow());
    // Lets start-up work settle before the baseline is read. The window exists by now but has not
    // been shown.
    runFor(500);
    const Memory before = memory();
    const bool detail = qEnvironmentVariableIsSet("BENCH_DETAIL");
    if (detail)
        printPssByMapping("before");

    // Counts every frame from here on, so it is set back to 0 at the start of each measured
    // period.
    int frames = 0;
    QObject::connect(window, &LiquidBackground::frameChanged, [&] { ++frames; });
    // From show() until the shader's first picture, and the longest the event loop was held
    // up on the way (OpenGL set-up runs on it).
    auto showAndTime = [&](const char *what) {
        QElapsedTimer clock;
        clock.start();
        qint64 longestStall = 0;
        qint64 lastBeat = 0;
        // A 5 ms heartbeat: when the event loop is busy the beat comes late, and the longest gap
        // is kept. Beats at 12 ms and 60 ms give a gap of 48. The normal interval is part of the
        // gap, so an idle loop still shows about 5 ms.
        QTimer beat;
        beat.setInterval(5);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longestStall = qMax(longestStall, clock.elapsed() - lastBeat);
            lastBeat = clock.elapsed();
        });
        beat.start();
        window->show();
        // The gaps are counted from the return of show(), so a beat that follows is not charged
        // for the time spent inside it.
        lastBeat = clock.elapsed();
        const bool openGl = !qEnvironmentVariableIsSet("PICTARRA_NO_OPENGL");
        // Polls in short slices of the event loop, which must run for the shader to get ready, and
        // gives up after 5 seconds; the result is then reported as gradient only.
        while (openGl && !window->hasShader() && clock.elapsed() < 5000)
            runFor(5);
        // With OpenGL turned off there is no shader to wait for, so a fixed second takes its
        // place.
        if (!openGl)
            runFor(1000);
        if (window->hasShader())
            std::printf("%s: shader picture %lld ms after show", what, clock.elapsed());
        else
            std::printf("%s: gradient only", what);
        std::printf(", event loop held up for at most %lld ms\n", longestStall);
    };
    showAndTime("first show");
    runFor(2000); // the first frames are not part of the steady state
    std::printf("shader: %s\n",
                window->hasShader() ? (window->drawsOnCpu() ? "yes, drawn on the CPU" : "yes, OpenGL")
                                    : "no (gradient)");
    frames = 0;
    double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(shownSeconds * 1000);
    // CPU seconds over wall seconds, as a share of one core: 5 s of CPU in 25 s gives 20 %.
    // Several busy threads can take it above 100 %.
    const double shownCpu = (cpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9) * 100;
    const double fps = frames / (wall.nsecsElapsed() / 1e9);
    const Memory shown = memory();
    if (detail)
        printPssByMapping("shown");

    window->hide();
    // Gives the process 3 seconds to release what it drops once hidden, and keeps that work out of
    // the hidden CPU figure.
    runFor(3000);
    const Memory after = memory();
    if (detail)
        printPssByMapping("after hiding");
    frames = 0;
    cpu0 = cpuSeconds();
    wall.restart();
    runFor(hiddenSeconds * 1000);
    const double hiddenCpu = (cpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9) * 100;
    // Saved now because showing the window again below makes the counter run on; the ticking state
    // is read here for the same reason.
    const int hiddenFrames = frames;
    const bool hiddenTicking = window->isTicking();
    // Times a second show, after the hidden period, to compare with the first. Its line is printed
    // ahead of the summary.
    showAndTime("shown again");

    std::printf("cpu shown: %.1f %% of one core over %d s (%.1f frames/s)\n", shownCpu,
                shownSeconds, fps);
    std::printf("cpu hidden: %.2f %% of one core over %d s (%d frames, ticking: %s)\n", hiddenCpu,
                hiddenSeconds, hiddenFrames, hiddenTicking ? "yes" : "no");
    auto print = [](const char *when, const Memory &m) {
        std::printf("memory %s: PSS %.1f MiB, private %.1f MiB\n", when, m.pss / 1024.0,
                    m.privateKiB / 1024.0);
    };
    print("before OpenGL was used", before);
    print("shown", shown);
    print("3 s after hiding", after);
    // The window has no parent to delete it, and widgets must be gone before the QApplication is
    // destroyed at the end of main.
    delete window;
    return 0;
}
