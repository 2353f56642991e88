// The annotation toolbar, its panels and the colour picker over a made-up screenshot, as the
// capture editor shows them, for looking at them on the test desktop:
//
//   scripts/test-desktop.sh -- build/bin/pictarra_toolbar_gallery [--theme light|dark]
//       [--scene draw|stamp|color|picker|busy|inside] [--compact] [--size WxH] [--quit-after MS]
//
// The toolbar is live: it drives an annotation session, so every button and panel works. Upload
// link spins for three seconds. Ctrl+T switches the theme.
#include "app/controls/annotation/annotation_painter.h"
#include "app/controls/annotation/annotation_session.h"
#include "app/controls/toolbar/annotation_toolbar.h"
#include "app/controls/chrome/backdrop.h"
#include "app/controls/toolbar/color_panel.h"
#include "app/controls/color_picker/color_picker_popup.h"
#include "app/controls/color_picker/color_swatch.h"
#include "app/controls/cover/scrim_painter.h"
#include "app/controls/toolbar/toolbar_session_adapter.h"
#include "app/theme/app_fonts.h"
#include "app/theme/theme_brightness.h"
#include "app/theme/vesper_theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QTimer>

using namespace pictarra::app;

namespace {

// A desktop as a screenshot would show it: wallpaper, an editor window with text and a chart,
// a photo-like card and a dock.
QImage fakeScreenshot(QSize size)
{
    // The pixels start out uninitialised; the wallpaper below covers them all.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, size.width(), size.height());
    wall.setColorAt(0, QColor(0x2B, 0x3A, 0x67));
    wall.setColorAt(0.5, QColor(0x49, 0x6A, 0x81));
    wall.setColorAt(1, QColor(0xE0, 0x9F, 0x6B));
    p.fillRect(image.rect(), wall);

    // An application window.
    const QRectF win(size.width() * 0.05, size.height() * 0.07, size.width() * 0.55,
                     size.height() * 0.78);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // The shadow is the window's own shape moved down by 8 pixels. It is drawn first, so the
    // window hides all but its lower edge.
    p.drawRoundedRect(win.translated(0, 8), 10, 10);
    p.setBrush(QColor(0xFA, 0xFA, 0xF7));
    p.drawRoundedRect(win, 10, 10);
    p.setBrush(QColor(0xE9, 0xE7, 0xE2));
    p.drawRoundedRect(QRectF(win.left(), win.top(), win.width(), 40), 10, 10);
    // Squares off the lower corners of the title bar: the rounded shape is 40 high, and this plain
    // one covers its lower 20.
    p.drawRect(QRectF(win.left(), win.top() + 20, win.width(), 20));
    const QColor dots[] = { QColor(0xFF, 0x5F, 0x57), QColor(0xFE, 0xBC, 0x2E),
                            QColor(0x28, 0xC8, 0x40) };
    for (int i = 0; i < 3; ++i) {
        p.setBrush(dots[i]);
        // The centres lie 22, 42 and 62 pixels from the left edge, halfway down the title bar.
        p.drawEllipse(QPointF(win.left() + 22 + i * 20, win.top() + 20), 6, 6);
    }
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.setFont(urbanistFont(22, 700));
    p.drawText(QPointF(win.left() + 40, win.top() + 100), QStringLiteral("Quarterly report"));
    p.setFont(urbanistFont(15));
    p.setPen(QColor(0x55, 0x55, 0x55));
    const QString lines[] = {
        QStringLiteral("Revenue grew in every region this quarter, led by the northern stores."),
        QStringLiteral("Returns fell to 2.1 % after the packaging change in March."),
        QStringLiteral("The new checkout flow cut the average time to pay by 14 seconds."),
        QStringLiteral("Next steps: roll the flow out to the mobile app and the kiosks."),
    };
    for (int i = 0; i < 4; ++i)
        p.drawText(QPointF(win.left() + 40, win.top() + 145 + i * 28), lines[i]);
    // A bar chart.
    const QColor bars[] = { QColor(0x2E, 0x8B, 0xFF), QColor(0x3F, 0xD4, 0x2B),
                            QColor(0xFF, 0x8C, 0x00), QColor(0xB5, 0x7C, 0xFF),
                            QColor(0xFF, 0x3F, 0xD1), QColor(0x4F, 0xD8, 0xE8) };
    const qreal base = win.top() + win.height() - 60;
    for (int i = 0; i < 6; ++i) {
        // The remainder mixes up the heights so that they look like data: 60, 146, 232, 133, 219
        // and 120 for the six bars.
        const qreal h = 60 + 37 * ((i * 7) % 5) + 12 * i;
        // The text above left a grey pen, which would outline the bars.
        p.setPen(Qt::NoPen);
        p.setBrush(bars[i]);
        p.drawRoundedRect(QRectF(win.left() + 60 + i * 70, base - h, 44, h), 4, 4);
    }
    p.setPen(QPen(QColor(0xCC, 0xCC, 0xCC), 1));
    p.drawLine(QPointF(win.left() + 40, base), QPointF(win.left() + 520, base));

    // A photo-like card.
    const QRectF card(size.width() * 0.64, size.height() * 0.12, size.width() * 0.3,
                      size.height() * 0.42);
    // The light's centre is moved to the right and up from the card's middle, so the sun stands
    // above the hills.
    QRadialGradient sun(card.center() + QPointF(card.width() * 0.2, -card.height() * 0.15),
                        card.width() * 0.7);
    sun.setColorAt(0, QColor(0xFF, 0xE2, 0x9A));
    sun.setColorAt(0.35, QColor(0xF2, 0x8C, 0x5B));
    sun.setColorAt(1, QColor(0x3B, 0x2C, 0x5E));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawRoundedRect(card, 14, 14);
    QPainterPath hills;
    hills.moveTo(card.bottomLeft());
    // One curve runs from the lower left corner to a point 35 % up the right edge. The line to the
    // lower right corner then closes the shape along the card's bottom.
    hills.cubicTo(card.left() + card.width() * 0.3, card.bottom() - card.height() * 0.45,
                  card.left() + card.width() * 0.6, card.bottom() - card.height() * 0.1,
                  card.right(), card.bottom() - card.height() * 0.35);
    hills.lineTo(card.bottomRight());
    hills.closeSubpath();
    p.setBrush(QColor(0x1D, 0x3B, 0x2F));
    p.drawPath(hills);

    // A dock.
    const QRectF dock(size.width() / 2.0 - 220, size.height() - 70, 440, 56);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawRoundedRect(dock, 16, 16);
    for (int i = 0; i < 7; ++i) {
        // Steps of 47 degrees give the seven icons clearly different hues, from 0 to 282.
        p.setBrush(QColor::fromHsv((i * 47) % 360, 160, 230));
        p.drawRoundedRect(QRectF(dock.left() + 16 + i * 60, dock.top() + 8, 40, 40), 10, 10);
    }
    return image;
}

// The capture editor's look: the frozen picture, dimmed outside the region, with the
// annotations on the region; offers the picture to the glass above it.
class FakeEditor : public QWidget, public BackdropSource
{
public:
    // Keeps two pictures. paintEvent() starts from the plain one and dims it itself, while the
    // glass gets a copy that is dimmed once, here, as neither the picture nor the region changes
    // later.
    FakeEditor(QSize size, QRectF region, AnnotationSession *session)
        : m_image(fakeScreenshot(size))
        , m_region(region)
        , m_session(session)
    {
        resize(size);
        // Glass above shows what the editor shows: the picture under its scrim.
        m_shown = m_image;
        // The copy shares its pixels with m_image until this painter writes to it. It then gets
        // its own, so the plain picture stays undimmed.
        QPainter p(&m_shown);
        ScrimPainter(m_region).paint(p, QSizeF(size));
        // Any change in the session repaints the editor. With the editor as context, the
        // connection ends when the editor is destroyed.
        QObject::connect(session, &AnnotationSession::changed, this, [this] { update(); });
    }
    QWidget *backdropWidget() override { return this; }
    Picture backdropPicture() override { return { m_shown, QPointF(0, 0), 1.0, 1 }; }

protected:
    // The order matters: the scrim goes over the picture but under the annotations, so these are
    // never dimmed.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, m_image);
        ScrimPainter(m_region).paint(p, QSizeF(size()));
        p.save();
        // Annotations that reach past the region are cut off at its edge.
        p.setClipRect(m_region);
        AnnotationPainter(m_session->annotations()).paint(p, QSizeF(size()));
        p.restore();
    }

private:
    QImage m_image;
    QImage m_shown;
    QRectF m_region;
    // Borrowed, not owned: main() keeps the session on its stack.
    AnnotationSession *m_session;
};

// Draws three annotations through the same calls a user's drag would lead to: choose a tool,
// start, update, end. The points are offsets from the region's corner and stay within its usual
// 520 by 420.
void drawSamples(AnnotationSession &s, const QRectF &region)
{
    const QPointF o = region.topLeft();
    // No colour is set before this drag, so the rectangle gets the one the session starts with.
    s.pickShape(ShapeKind::rectangle, ShapeFill::none);
    s.dragStart(o + QPointF(40, 70));
    s.dragUpdate(o + QPointF(300, 150));
    s.dragEnd();
    s.pickShape(ShapeKind::arrow, ShapeFill::none);
    // Colours are written as 0xAARRGGBB; FF in front makes this blue opaque.
    s.setColor(0xFF2E8BFF);
    s.dragStart(o + QPointF(420, 330));
    s.dragUpdate(o + QPointF(320, 230));
    s.dragEnd();
    s.pickPen(true);
    s.setColor(0xFFFFDD33);
    s.dragStart(o + QPointF(40, 205));
    s.dragUpdate(o + QPointF(330, 205));
    s.dragEnd();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption themeOption(QStringLiteral("theme"), QStringLiteral("light or dark"),
                                   QStringLiteral("theme"), QStringLiteral("light"));
    QCommandLineOption sceneOption(QStringLiteral("scene"),
                                   QStringLiteral("draw, stamp, color, picker, busy or inside"),
                                   QStringLiteral("scene"), QStringLiteral("draw"));
    QCommandLineOption compactOption(QStringLiteral("compact"), QStringLiteral("recording form"));
    QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("window size"),
                                  QStringLiteral("WxH"), QStringLiteral("1280x800"));
    QCommandLineOption quitOption(QStringLiteral("quit-after"), QStringLiteral("ms"),
                                  QStringLiteral("ms"), QStringLiteral("0"));
    parser.addOptions({ themeOption, sceneOption, compactOption, sizeOption, quitOption });
    parser.addHelpOption();
    parser.process(app);

    const bool dark = parser.value(themeOption) == QLatin1String("dark");
    applyAppTheme(app, dark ? Brightness::dark : Brightness::light);
    const QStringList dims = parser.value(sizeOption).split(QLatin1Char('x'));
    const QSize size(dims.value(0).toInt(), dims.value(1).toInt());
    const QString scene = parser.value(sceneOption);
    const bool compact = parser.isSet(compactOption);

    // "inside" makes the region fill the window, so there is no room around it and the toolbar has
    // to lie within. In the other scenes it is 520 by 420, starting at about (102, 96) in a window
    // of the default size.
    const QRectF region = scene == QLatin1String("inside")
        ? QRectF(0, 0, size.width(), size.height())
        : QRectF(size.width() * 0.08, size.height() * 0.12, 520, 420);

    // The editor, the toolbar's actions and the callbacks below all use this object. It lives
    // until main() returns, so it is there for as long as events are handled.
    AnnotationSession session;
    drawSamples(session, region);
    // Not part of the session, so changing it sends no signal, and whoever sets it has to call
    // rebuild() as well.
    bool busy = scene == QLatin1String("busy");
    if (scene == QLatin1String("draw") || scene == QLatin1String("inside")) {
        session.pickShape(ShapeKind::ellipse, ShapeFill::tint);
        session.setPanel(ToolbarPanel::draw);
    } else if (scene == QLatin1String("stamp")) {
        session.pickStamp(StampKind::heart);
        // Opens the panel that belongs to the tool just picked, as the other scenes with a panel
        // do.
        session.setPanel(ToolbarPanel::stamp);
    } else if (scene == QLatin1String("color") || scene == QLatin1String("picker")) {
        // The picker scene starts out like the color scene, because the picker is opened from a
        // button in the colour panel.
        session.setColor(0xFF8A2BE2);
        session.setPanel(ToolbarPanel::color);
    } else if (scene == QLatin1String("busy")) {
        session.pickPen(false);
        session.setColor(0xFF3FD42B);
    }
    session.undo(); // leaves something to redo, and undo still possible

    auto *editor = new FakeEditor(size, region, &session);
    editor->setWindowTitle(QStringLiteral("Toolbar gallery"));
    editor->setWindowFlag(Qt::FramelessWindowHint);
    AnnotationToolbar *toolbar = nullptr;
    // Declared before it has a value because the upload action captures it by reference. It is
    // assigned below, before any button can be pressed.
    std::function<void()> rebuild;
    AnnotationToolbarActions actions = toolbarActions(session);
    // In the compact form these four actions stay as toolbarActions() left them.
    if (!compact) {
        actions.copy = [] {};
        actions.save = [] {};
        actions.close = [] { QApplication::quit(); };
        // Imitates an upload: marks the toolbar busy at once and clears the mark after three
        // seconds. Both steps go through rebuild(), which passes the new state on.
        actions.upload = [&busy, &rebuild] {
            busy = true;
            rebuild();
            QTimer::singleShot(3000, [&busy, &rebuild] {
                busy = false;
                rebuild();
            });
        };
    }
    // Brings the toolbar in line with the session and the busy flag. The first call creates it as
    // a child of the editor and hands over the actions; later calls update the same toolbar with
    // new inputs only, so actions changed after that would not reach it.
    rebuild = [&] {
        AnnotationToolbarInputs inputs = toolbarInputs(session, region, QSizeF(size), compact);
        inputs.busy = busy;
        inputs.barKey = QStringLiteral("bar");
        inputs.panelKey = QStringLiteral("panel");
        if (toolbar)
            toolbar->update(inputs);
        else
            toolbar = new AnnotationToolbar(inputs, actions, editor);
    };
    // The toolbar has to exist before the editor is shown, as children made earlier appear
    // together with their parent.
    rebuild();
    // The lambda calls rebuild through a reference, so it uses main()'s own function object and
    // not a copy.
    QObject::connect(&session, &AnnotationSession::changed, editor, [&rebuild] { rebuild(); });

    editor->move(0, 0);
    editor->show();
    auto *toggle = new QShortcut(QKeySequence(QStringLiteral("Ctrl+T")), editor);
    // Switches to the opposite of the brightness in use now, whatever --theme asked for at the
    // start.
    QObject::connect(toggle, &QShortcut::activated, &app, [&app] {
        applyAppTheme(app,
                      appBrightness().value() == Brightness::light ? Brightness::dark
                                                                   : Brightness::light);
    });
    if (scene == QLatin1String("picker")) {
        // Waits until the event loop runs and the editor is up, then opens the picker as a user
        // would, by clicking the panel's button.
        QTimer::singleShot(300, editor, [&toolbar] {
            // The cast gives null if another panel or none is open, and then nothing is clicked.
            if (auto *panel = qobject_cast<ColorPanel *>(toolbar->openPanel()))
                panel->customButton()->click();
        });
    }
    // Zero, the default, or text that is not a number sets no timer.
    if (const int ms = parser.value(quitOption).toInt(); ms > 0)
        QTimer::singleShot(ms, &app, &QApplication::quit);
    return app.exec();
}
