// A window of one colour at a fixed place that reports the clicks it receives.
//   e2e_click_target --geometry X,Y,W,H [--colour R,G,B]
// Prints "shown" once exposed, then "pressed <x> <y>" (window coordinates) for each button press.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>

namespace {
class Target : public QRasterWindow
{
public:
    explicit Target(QColor colour)
        : m_colour(colour)
    { }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), m_colour); }
    void exposeEvent(QExposeEvent *event) override
    {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !m_reported) {
            m_reported = true;
            std::printf("shown\n");
            std::fflush(stdout);
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        std::printf("pressed %d %d\n", event->position().toPoint().x(),
                    event->position().toPoint().y());
        std::fflush(stdout);
    }

private:
    QColor m_colour;
    bool m_reported = false;
};
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({ "place", "Where the window goes.", "x,y,w,h" });
    parser.addOption({ "colour", "Its colour.", "r,g,b", "128,128,128" });
    parser.process(app);
    const QStringList g = parser.value("place").split(QLatin1Char(','));
    const QStringList c = parser.value("colour").split(QLatin1Char(','));
    if (g.size() != 4 || c.size() != 3) {
        std::fprintf(stderr, "--place x,y,w,h [--colour r,g,b]\n");
        return 2;
    }
    Target window(QColor(c[0].toInt(), c[1].toInt(), c[2].toInt()));
    // A managed window, so that windows mapped later (and those kept on top) cover it.
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt());
    window.show();
    return app.exec();
}
