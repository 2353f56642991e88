// The capture editor's snack bar over a frozen picture with a selected region, for looking at it
// on the test desktop:
//
//   scripts/test-desktop.sh -- build/bin/pictarra_snack_gallery [--theme light|dark]
//       [--message TEXT] [--size WxH]
//
// The editor is the real one; its outputs show the message as an action would.
#include "app/screens/capture/capture_outputs.h"
#include "app/screens/capture/quickclip_capture_screen.h"
#include "app/theme/app_fonts.h"
#include "app/theme/vesper_theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

using namespace pictarra::app;

namespace {

// Paints a desktop with a document window on it. At 1280x800 the window starts at (160, 133) and
// measures 640 by 400.
QImage madeUpScreenshot(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient wallpaper(0, 0, size.width(), size.height());
    wallpaper.setColorAt(0, QColor(28, 72, 120));
    wallpaper.setColorAt(1, QColor(214, 140, 96));
    // QImage leaves its pixels uninitialised, so this fill has to cover the whole image before
    // anything else is drawn.
    painter.fillRect(image.rect(), wallpaper);
    const QRect window(size.width() / 8, size.height() / 6, size.width() / 2, size.height() / 2);
    painter.fillRect(window, QColor(248, 248, 250));
    painter.setPen(QColor(50, 50, 60));
    // The last baseline is 32 + 11 * 22 = 274 pixels below the window's top, inside the 400 pixels
    // it has at the default size.
    for (int line = 0; line < 12; ++line)
        painter.drawText(window.topLeft() + QPoint(20, 32 + line * 22),
                         QStringLiteral("A line of a document that was on screen"));
    return image;
}

// Plays a left-button drag into the widget. sendEvent delivers directly, so all four events have
// been handled when this returns, without a running event loop.
void drag(QWidget *widget, QPointF from, QPointF to)
{
    auto send = [widget](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        // A move has no button of its own and only reports those held down. For the release, the
        // button is named but is no longer among the held ones.
        QMouseEvent event(type, at, widget->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
        QCoreApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    loadAppFonts();
    QCommandLineParser parser;
    QCommandLineOption themeOption(QStringLiteral("theme"), QStringLiteral("light or dark"),
                                   QStringLiteral("theme"), QStringLiteral("light"));
    QCommandLineOption messageOption(QStringLiteral("message"), QStringLiteral("the message"),
                                     QStringLiteral("text"),
                                     QStringLiteral("Couldn't save: Permission denied"));
    QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("window size"),
                                  QStringLiteral("WxH"), QStringLiteral("1280x800"));
    parser.addOptions({ themeOption, messageOption, sizeOption });
    parser.addHelpOption();
    parser.process(app);
    const bool dark = parser.value(themeOption) == QLatin1String("dark");
    applyAppTheme(app, dark ? Brightness::dark : Brightness::light);
    const QStringList size = parser.value(sizeOption).split(QLatin1Char('x'));
    // "1280x800" gives 1280 and 800. value() returns an empty string for a part that isn't there,
    // which toInt() turns into 0.
    const QSize windowSize(size.value(0).toInt(), size.value(1).toInt());

    QuickclipCaptureScreen::Actions actions;
    actions.close = [] { QCoreApplication::quit(); };
    // The picture is made in the size the window gets below, so the two match.
    QuickclipCaptureScreen screen({ madeUpScreenshot(windowSize), RecordingSettings() },
                                  std::move(actions));
    screen.resize(windowSize);
    screen.show();
    // Selects the region the snack bar is shown over: from (256, 200) to (768, 480) at the default
    // size.
    drag(&screen, QPointF(windowSize.width() * 0.2, windowSize.height() * 0.25),
         QPointF(windowSize.width() * 0.6, windowSize.height() * 0.6));

    auto outputs = std::make_shared<CaptureOutputs>(
        OutputServices {}, [] {}, std::chrono::hours(1));
    outputs->attach(&screen);
    const QString message = parser.value(messageOption);
    // The timer can fire only once exec() runs. The lambda holds its own reference to the outputs
    // until the message has been shown.
    QTimer::singleShot(200, [outputs, message] { outputs->showSnack(message); });
    return app.exec();
}
