// Every shared control in the light and the dark theme over the animated background, for looking
// at them on the test desktop:
//
//   scripts/test-desktop.sh -- build/bin/pictarra_style_gallery [--theme light|dark|both]
//       [--still] [--tooltip] [--focus] [--size WxH] [--quit-after MS]
//
// --still      the desktop asks for no animations (still frame)
// --tooltip    shows a tooltip over the first window
// --focus      moves keyboard focus (as Tab does) to the first pill button
// Ctrl+T switches the application's theme live; the windows given a theme of their own keep it.
#include "app/controls/chrome/app_window_bar.h"
#include "app/controls/chrome/brand_wordmark.h"
#include "app/controls/chrome/glass_container.h"
#include "app/controls/chrome/icon_button.h"
#include "app/controls/chrome/liquid_background.h"
#include "app/controls/chrome/pill_button.h"
#include "app/controls/chrome/progress_ring.h"
#include "app/controls/chrome/toggle_switch.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/motion_preference.h"
#include "app/theme/theme_brightness.h"
#include "app/theme/vesper_palette.h"
#include "app/theme/vesper_style.h"
#include "app/theme/vesper_theme.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCommandLineParser>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

using namespace pictarra::app;

namespace {

// Stores a palette role, not a colour, so the text follows the widget's palette when the theme
// changes. The label has no parent yet; the layout it is added to provides one.
QLabel *label(const QString &text, const QFont &font,
              QPalette::ColorRole role = QPalette::WindowText)
{
    auto *l = new QLabel(text);
    l->setFont(font);
    l->setForegroundRole(role);
    return l;
}

// A label in one of the named colours, which the Qt palette does not carry.
class NamedColorLabel : public QLabel
{
public:
    // Takes a pointer to a member of VesperPalette instead of a colour. The label then names a
    // colour such as accent, and which palette it comes from is decided at paint time.
    NamedColorLabel(const QString &text, const QFont &font, QColor VesperPalette::*color,
                    qreal letterSpacing = 0)
        : QLabel(text)
        , m_color(color)
    {
        QFont f = font;
        // Zero leaves the spacing the font came with.
        if (letterSpacing)
            f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
        setFont(f);
    }

protected:
    // Looks the colour up again on each paint, for this widget, so a label in a window with a
    // theme of its own gets that window's colour. QLabel draws its text in WindowText, so the role
    // is replaced before the base class paints.
    void paintEvent(QPaintEvent *event) override
    {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, VesperPalette::of(this).*m_color);
        setPalette(p);
        QLabel::paintEvent(event);
    }

private:
    QColor VesperPalette::*m_color;
};

// The icon's name is also its tooltip, so hovering over a button tells which icon it shows.
// Pressing it does nothing.
QWidget *iconButton(const QString &icon)
{
    return new IconButton(icon, [] {},
                          { .iconSize = 22, .color = &VesperPalette::accent, .tooltip = icon });
}

// Shows the text styles and the pill buttons: a full-size row and a compact row, each with a
// filled pill first and glass ones after it.
QWidget *pillsPanel()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Only the font is taken from the light palette's style. The colour comes from
    // NamedColorLabel, so the line is also right in a dark window.
    const TextStyle eyebrow = VesperPalette::light().eyebrow();
    column->addWidget(
        new NamedColorLabel(QStringLiteral("CAPTURE"), eyebrow.font, &VesperPalette::accent));
    column->addWidget(label(QStringLiteral("Take a screenshot"), outfitFont(22, 700)));
    column->addWidget(new NamedColorLabel(
        QStringLiteral("Freeze the screen under the pointer and drag out a region."),
        urbanistFont(14), &VesperPalette::textMuted));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new PillButton(
        QStringLiteral("Capture"), [] {},
        { .icon = QStringLiteral("photo_camera"), .glass = false, .compact = false }));
    row->addWidget(
        new PillButton(QStringLiteral("Settings"), [] {},
                       { .icon = QStringLiteral("tune"), .glass = true, .compact = false }));
    row->addStretch(1);
    column->addSpacing(6);
    // The row had no parent widget while it was filled. Adding it to the column is what makes its
    // buttons children of the content.
    column->addLayout(row);
    auto *compact = new QHBoxLayout;
    compact->setSpacing(10);
    compact->addWidget(new PillButton(
        QStringLiteral("Copy"), [] {},
        { .icon = QStringLiteral("content_copy"), .glass = false, .compact = true }));
    compact->addWidget(
        new PillButton(QStringLiteral("Save"), [] {},
                       { .icon = QStringLiteral("download"), .glass = true, .compact = true }));
    compact->addWidget(new PillButton(QStringLiteral("Upload"), [] {},
                                      { .icon = {}, .glass = true, .compact = true }));
    compact->addStretch(1);
    column->addLayout(compact);
    return new GlassContainer(content, { .padding = QMargins(20, 16, 20, 18) });
}

// Shows the standard Qt controls, as the application's style draws them, next to the app's own
// switch and progress ring.
QWidget *controlsPanel()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    // The three push buttons show three looks: flat, normal and disabled.
    cancel->setFlat(true);
    buttons->addWidget(cancel);
    buttons->addWidget(new QPushButton(QStringLiteral("Save")));
    auto *disabled = new QPushButton(QStringLiteral("Off"));
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch(1);
    // One switch is on and one is off, so both states can be seen without clicking.
    auto *sw = new ToggleSwitch;
    sw->setChecked(true);
    buttons->addWidget(sw);
    buttons->addWidget(new ToggleSwitch);
    column->addLayout(buttons);
    column->addWidget(makeDivider());

    auto *radios = new QHBoxLayout;
    // A QButtonGroup is exclusive by default, so checking one radio button clears the others. It
    // is not a widget and no layout adopts it, so the content is given as its parent to delete it.
    auto *group = new QButtonGroup(content);
    for (const QString &text : { QStringLiteral("Ctrl+Shift+S"), QStringLiteral("Print Screen"),
                                 QStringLiteral("Custom") }) {
        auto *radio = new QRadioButton(text);
        group->addButton(radio);
        radios->addWidget(radio);
    }
    group->buttons().first()->setChecked(true);
    radios->addStretch(1);
    column->addLayout(radios);

    auto *sliderRow = new QHBoxLayout;
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(40);
    // The stretch gives the slider all the width that the ring leaves.
    sliderRow->addWidget(slider, 1);
    sliderRow->addWidget(new ProgressRing(20));
    column->addLayout(sliderRow);
    auto *progress = new QProgressBar;
    progress->setRange(0, 100);
    progress->setValue(62);
    // Without the text only the bar itself is drawn, filled to 62 of 100.
    progress->setTextVisible(false);
    column->addWidget(progress);
    return new GlassContainer(content, { .padding = QMargins(16, 10, 16, 14) });
}

// Builds one window: the bar on top, then the wordmark and both panels, all over the animated
// background. The brightness only chooses the title here; main() applies the theme, either to the
// window or to the whole application.
QWidget *galleryWindow(Brightness brightness, QSize size)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // No margins here, so the window bar reaches the edges. The body below it brings its own.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppWindowBar({
        .title = {},
        .tabBar = nullptr,
        .leading = iconButton(QStringLiteral("arrow_back")),
        .actions = { new PillButton(QStringLiteral("Help"), [] {},
                                    { .icon = QStringLiteral("help_outline"),
                                      .glass = true,
                                      .compact = true }),
                     iconButton(QStringLiteral("settings")) },
        .showBrand = true,
    }));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(18, 16, 18, 16);
    body->setSpacing(14);
    auto *brandRow = new QHBoxLayout;
    brandRow->addWidget(new BrandWordmark(26));
    brandRow->addStretch(1);
    body->addLayout(brandRow);
    body->addWidget(pillsPanel());
    body->addWidget(controlsPanel());
    // Takes up the spare height, so the panels stay at the top in a taller window.
    body->addStretch(1);
    column->addLayout(body, 1);

    auto *window = new LiquidBackground(content);
    window->setWindowTitle(brightness == Brightness::light ? QStringLiteral("Gallery — light")
                                                           : QStringLiteral("Gallery — dark"));
    window->resize(size);
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption themeOption(QStringLiteral("theme"), QStringLiteral("light, dark or both"),
                                   QStringLiteral("theme"), QStringLiteral("both"));
    QCommandLineOption stillOption(QStringLiteral("still"), QStringLiteral("no animations"));
    QCommandLineOption tooltipOption(QStringLiteral("tooltip"), QStringLiteral("show a tooltip"));
    QCommandLineOption focusOption(QStringLiteral("focus"), QStringLiteral("keyboard focus"));
    QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("window size"),
                                  QStringLiteral("WxH"), QStringLiteral("480x560"));
    QCommandLineOption quitOption(QStringLiteral("quit-after"), QStringLiteral("ms"),
                                  QStringLiteral("ms"), QStringLiteral("0"));
    parser.addOptions(
        { themeOption, stillOption, tooltipOption, focusOption, sizeOption, quitOption });
    parser.addHelpOption();
    parser.process(app);

    // Light is the starting point for each choice. "dark" alone switches the application further
    // down, and "both" gives each window its own theme.
    applyAppTheme(app, Brightness::light);
    // Set before the windows are built, so that they start out with the preference already in
    // place.
    motionPreference().setAnimationsDisabled(parser.isSet(stillOption));
    const QStringList dims = parser.value(sizeOption).split(QLatin1Char('x'));
    // "480x560" gives 480 and 560; a part that isn't there or isn't a number becomes 0.
    const QSize size(dims.value(0).toInt(), dims.value(1).toInt());

    const QString theme = parser.value(themeOption);
    QList<QWidget *> windows;
    // Each test rules out only the opposite theme, so "both" passes the two of them. The list then
    // holds light first and dark second, and it is never empty, which the uses of windows[0] below
    // rely on.
    if (theme != QLatin1String("dark"))
        windows.append(galleryWindow(Brightness::light, size));
    if (theme != QLatin1String("light"))
        windows.append(galleryWindow(Brightness::dark, size));
    if (theme == QLatin1String("both")) {
        // The indices depend on the order in which the windows were appended above.
        setWindowTheme(windows[0], Brightness::light);
        setWindowTheme(windows[1], Brightness::dark);
    } else if (theme == QLatin1String("dark")) {
        applyAppTheme(app, Brightness::dark);
    }
    int x = 10;
    for (QWidget *window : windows) {
        window->move(x, 10);
        window->show();
        // Puts the next window 20 pixels to the right of this one: at the default width they stand
        // at x = 10 and x = 510.
        x += size.width() + 20;
        // A shortcut works only while its parent's window is active, so each window needs one.
        // Whichever is pressed, the theme of the whole application is switched.
        auto *toggle = new QShortcut(QKeySequence(QStringLiteral("Ctrl+T")), window);
        QObject::connect(toggle, &QShortcut::activated, &app, [&app] {
            applyAppTheme(app,
                          appBrightness().value() == Brightness::light ? Brightness::dark
                                                                       : Brightness::light);
        });
    }
    if (parser.isSet(tooltipOption)) {
        // The delay lets the window come up first. Naming the window as context drops the call if
        // the window is destroyed before then.
        QTimer::singleShot(500, windows[0], [w = windows[0]] {
            // showText wants screen coordinates, so a point inside the window is mapped to them.
            QToolTip::showText(w->mapToGlobal(QPoint(260, 150)),
                               QStringLiteral("Copy to the clipboard"), w);
        });
    }
    if (parser.isSet(focusOption)) {
        QTimer::singleShot(300, windows[0], [w = windows[0]] {
            w->activateWindow();
            for (PillButton *pill : w->findChildren<PillButton *>()) {
                // Glass pills, such as Help in the window bar and Settings in the panel, are
                // passed over. The first filled one gets the focus and ends the search.
                if (!pill->options().glass) {
                    // Qt sets this attribute itself when the user moves the focus by key, and
                    // styles learn from it whether to show the focus. Here the focus moves from
                    // code, so it is set by hand first.
                    w->setAttribute(Qt::WA_KeyboardFocusChange);
                    pill->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
        });
    }
    // The default "0", like text that is not a number, starts no timer, and the gallery runs until
    // it is closed.
    if (const int ms = parser.value(quitOption).toInt(); ms > 0)
        QTimer::singleShot(ms, &app, &QApplication::quit);
    return app.exec();
}
