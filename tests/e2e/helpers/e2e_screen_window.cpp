// Reports the screens Qt sees and, with --screen N, maps a small window in the middle of screen N.
//   e2e_screen_window [--screen N] [--title TEXT]
// Prints one line per screen, "screen <i> <x> <y> <width> <height> <device-pixel-ratio>", then
// "shown" once the window has been exposed.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>

#include <cstdio>

namespace {
class ColourWindow : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(40, 120, 200));
    }
    void exposeEvent(QExposeEvent *event) override
    {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !m_reported) {
            m_reported = true;
            std::printf("shown\n");
            std::fflush(stdout);
        }
    }

private:
    bool m_reported = false;
};
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({ "screen", "Screen to show the window on.", "index" });
    parser.addOption({ "title", "Window title.", "text", "e2e-screen-window" });
    parser.process(app);

    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QRect g = screens[i]->geometry();
        std::printf("screen %d %d %d %d %d %g\n", i, g.x(), g.y(), g.width(), g.height(),
                    screens[i]->devicePixelRatio());
    }
    std::fflush(stdout);
    if (!parser.isSet("screen"))
        return 0;

    const int index = parser.value("screen").toInt();
    if (index < 0 || index >= screens.size()) {
        std::fprintf(stderr, "no screen %d\n", index);
        return 2;
    }
    ColourWindow window;
    window.setTitle(parser.value("title"));
    window.setScreen(screens[index]);
    const QSize size(200, 100);
    window.setGeometry(QRect(screens[index]->geometry().center() - QPoint(100, 50), size));
    window.show();
    return app.exec();
}
