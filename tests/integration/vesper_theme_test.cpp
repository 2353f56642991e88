// The palette, the Qt theme built from it, VesperStyle's widgets and the bundled fonts, checked
// on rendered pixels.
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_brightness.h"
#include "app/theme/vesper_palette.h"
#include "app/theme/vesper_style.h"
#include "app/theme/vesper_theme.h"
#include "integration/style_test_support.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleOption>
#include <QTest>
#include <QVBoxLayout>

namespace pictarra::testing {
namespace {

using app::VesperPalette;
using plugins::Brightness;

TEST(VesperPalette, HoldsTheTablesColoursForBothThemes)
{
    struct Row
    {
        const char *name;
        // A pointer to member, so one row reads the same colour from the light and the dark
        // palette.
        QColor VesperPalette::*field;
        QRgb light;
        QRgb dark;
    };
    // Values are written with alpha first. Several colours are translucent: the light glassFill
    // 0x8CFFFFFF has an alpha of 140 out of 255, about 55 percent.
    const Row rows[] = {
        { "background", &VesperPalette::background, 0xFFF3F8F9, 0xFF04141A },
        { "backgroundAlt", &VesperPalette::backgroundAlt, 0xFFE6F1F3, 0xFF071F27 },
        { "surface", &VesperPalette::surface, 0xFFFFFFFF, 0xFF08161C },
        { "text", &VesperPalette::text, 0xFF0D2A31, 0xFFE2F2F6 },
        { "textMuted", &VesperPalette::textMuted, 0xFF47606A, 0xFF8FB3BC },
        { "accent", &VesperPalette::accent, 0xFF0F7A90, 0xFF3FBCC9 },
        { "glassFill", &VesperPalette::glassFill, 0x8CFFFFFF, 0x9E06161C },
        { "hairline", &VesperPalette::hairline, 0x1F0D2A31, 0x1AFFFFFF },
        { "faintFill", &VesperPalette::faintFill, 0x0A0D2A31, 0x0DFFFFFF },
        { "outline", &VesperPalette::outline, 0x330D2A31, 0x42FFFFFF },
        { "selectionFill", &VesperPalette::selectionFill, 0x140D2A31, 0x21FFFFFF },
    };
    for (const Row &row : rows) {
        // Uses rgba() because rgb() reports an opaque alpha and would hide a wrong translucency.
        // The row's name is printed on failure, and the loop goes on to the others.
        EXPECT_EQ((VesperPalette::light().*row.field).rgba(), row.light) << row.name;
        EXPECT_EQ((VesperPalette::dark().*row.field).rgba(), row.dark) << row.name;
    }
    EXPECT_TRUE(VesperPalette::light().isLight);
    EXPECT_FALSE(VesperPalette::dark().isLight);
    // Obtained from a method and not a field, so it cannot be a row of the table above.
    EXPECT_EQ(VesperPalette::light().warning().rgba(), 0xFFA35F00u);
    EXPECT_EQ(VesperPalette::dark().warning().rgba(), 0xFFFFB454u);
}

TEST(VesperPalette, EyebrowAndGlow)
{
    const app::TextStyle eyebrow = VesperPalette::dark().eyebrow();
    // QFontInfo tells which family the font system really matched; the QFont alone would only
    // repeat what was asked for.
    EXPECT_EQ(QFontInfo(eyebrow.font).family(), app::outfitFamily());
    EXPECT_EQ(eyebrow.font.pixelSize(), 11);
    EXPECT_EQ(eyebrow.font.weight(), QFont::DemiBold);
    EXPECT_NEAR(eyebrow.font.letterSpacing(), 1.6, 0.01);
    EXPECT_EQ(eyebrow.color, VesperPalette::dark().accent);
    // The style is const here, so withColor() has to hand back a changed copy.
    EXPECT_EQ(eyebrow.withColor(VesperPalette::dark().textMuted).color,
              VesperPalette::dark().textMuted);

    const std::vector<app::BoxShadow> shadows = app::glow(QColor(0xFF3FBCC9), 0.4, 24);
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_EQ(shadows[0].color.rgb(), QColor(0xFF3FBCC9).rgb());
    // glow() keeps the colour's RGB and replaces its alpha with the given opacity. The tolerance
    // allows for the alpha being stored in integer steps.
    EXPECT_NEAR(shadows[0].color.alphaF(), 0.4, 0.01);
    EXPECT_EQ(shadows[0].offset, QPointF(0, 0));
    EXPECT_EQ(shadows[0].blurRadius, 24);
}

TEST(VesperTheme, BuildsTheQtPaletteAndFontFromTheNamedColours)
{
    for (Brightness b : { Brightness::light, Brightness::dark }) {
        // Only builds the theme and inspects the returned palette and font; nothing is applied to
        // the application.
        const app::AppTheme theme = app::buildAppTheme(b);
        const VesperPalette &c = VesperPalette::forBrightness(b);
        EXPECT_EQ(theme.palette.color(QPalette::Window), c.background);
        EXPECT_EQ(theme.palette.color(QPalette::WindowText), c.text);
        EXPECT_EQ(theme.palette.color(QPalette::Text), c.text);
        EXPECT_EQ(theme.palette.color(QPalette::Base), c.surface);
        EXPECT_EQ(theme.palette.color(QPalette::ToolTipBase), c.surface);
        EXPECT_EQ(theme.palette.color(QPalette::ToolTipText), c.text);
        EXPECT_EQ(theme.palette.color(QPalette::Link), c.accent);
        EXPECT_EQ(QFontInfo(theme.font).family(), app::urbanistFamily());
    }
}

// A control drawn only from the named colours, counting its paints.
class Swatch : public QWidget
{
public:
    // Counts rendering into an image as well as painting on screen, so it must be read before a
    // test grabs the widget.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        // Looks the palette up at each paint instead of keeping it, so a repaint after a theme
        // switch is enough to show the new colour.
        QPainter(this).fillRect(rect(), VesperPalette::of(this).background);
    }
};

TEST(VesperTheme, SwitchingRepaintsEveryOpenWindowAtOnce)
{
    ThemeScope scope;
    // Starts from the other theme, so that the switch below is a real change whatever was applied
    // before.
    app::applyAppTheme(*qApp, Brightness::light);
    Swatch first, second;
    for (Swatch *w : { &first, &second }) {
        w->resize(40, 30);
        w->show();
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    // Showing a window causes paints of its own. Waiting for exposure and a little longer lets
    // them pass before the counters are reset; otherwise a late one could be taken for the theme
    // switch's.
    QTest::qWait(20);
    first.paints = second.paints = 0;

    app::applyAppTheme(*qApp, Brightness::dark);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.paints > 0 && second.paints > 0; }, 2000))
        << "nothing but the theme switch asked for these repaints";
    // Reads the pixel after the counts have been checked, and confirms that the paint used the new
    // theme's background.
    for (Swatch *w : { &first, &second })
        EXPECT_EQ(rendered(w).pixel(5, 5), VesperPalette::dark().background.rgb());
}

TEST(VesperTheme, AWindowGivenItsOwnThemeKeepsItAcrossSwitches)
{
    ThemeScope scope;
    app::applyAppTheme(*qApp, Brightness::light);
    QWidget window;
    // Has no parent yet; adding it to the window's layout below makes it the window's child, which
    // is how it comes under the window's theme and is deleted with it.
    auto *inner = new Swatch;
    (new QVBoxLayout(&window))->addWidget(inner);
    app::setWindowTheme(&window, Brightness::dark);
    EXPECT_FALSE(VesperPalette::of(inner).isLight);
    EXPECT_EQ(window.palette().color(QPalette::Window), VesperPalette::dark().background);
    // A second application-wide theme call must not override the window's own. With no widget to
    // go by, the lookup further down gives the application's theme, which is light.
    app::applyAppTheme(*qApp, Brightness::light);
    EXPECT_FALSE(VesperPalette::of(inner).isLight);
    EXPECT_TRUE(VesperPalette::of(nullptr).isLight);
}

// Widgets on a plain window background of the theme.
struct Stage
{
    // Applies the theme before any widget is added, so a test creates its controls under the theme
    // it is about to check.
    explicit Stage(Brightness b)
    {
        app::applyAppTheme(*qApp, b);
        window.setAutoFillBackground(true);
        layout = new QVBoxLayout(&window);
    }
    QImage shot()
    {
        // Palette changes reach existing widgets through the event loop.
        QCoreApplication::processEvents();
        // Resizes to what the layout asks for under the current style and places the widgets. A
        // window that is not shown needs this before rectOf() gives useful positions, so tests
        // take the shot first.
        window.adjustSize();
        return rendered(&window);
    }
    // Translates a widget's box into window coordinates, which are the pixel positions in the
    // shot.
    QRect rectOf(QWidget *w) const { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); }

    QWidget window;
    QVBoxLayout *layout;
};

TEST(VesperStyle, FilledAndTextButtonsInBothThemes)
{
    ThemeScope scope;
    for (Brightness b : { Brightness::light, Brightness::dark }) {
        SCOPED_TRACE(b == Brightness::light ? "light" : "dark");
        Stage stage(b);
        const VesperPalette &c = VesperPalette::forBrightness(b);
        auto *filled = new QPushButton(QStringLiteral("Save"));
        auto *text = new QPushButton(QStringLiteral("Cancel"));
        // A flat push button is what the style draws as a text button.
        text->setFlat(true);
        stage.layout->addWidget(filled);
        stage.layout->addWidget(text);
        const QImage image = stage.shot();

        // The 40 px of the button plus 3 above and 3 below. The keyboard focus test looks for the
        // ring in the top 3 rows.
        EXPECT_EQ(filled->sizeHint().height(), 46) << "40 high with room for the focus ring";
        const QRect f = stage.rectOf(filled);
        // In a box 46 high the centre row is 22, so this reads row 10: inside the fill, which
        // begins at row 3, and above the middle where the label sits.
        EXPECT_EQ(image.pixel(f.left() + 30, f.center().y() - 12), 0xFF1F97B0u);
        const QRgb label = b == Brightness::light ? 0xFFFFFFFF : 0xFF001122;
        // Counts near matches instead of reading one pixel, since antialiased text has few pixels
        // in the exact colour.
        EXPECT_GT(countNear(image, f, label, 10), 20) << "label in the filled button's colour";
        // Stadium: the corner of the button's box is background.
        EXPECT_EQ(image.pixel(f.left() + 4, f.top() + 4), c.background.rgb());

        const QRect t = stage.rectOf(text);
        EXPECT_EQ(countNear(image, t, 0xFF1F97B0, 2), 0) << "a text button has no fill";
        EXPECT_GT(countNear(image, t, c.accent.rgb(), 12), 20) << "its label is the accent";
    }
}

TEST(VesperStyle, RadiosSlidersDividersAndProgressUseTheNamedColours)
{
    ThemeScope scope;
    for (Brightness b : { Brightness::light, Brightness::dark }) {
        SCOPED_TRACE(b == Brightness::light ? "light" : "dark");
        Stage stage(b);
        const VesperPalette &c = VesperPalette::forBrightness(b);
        auto *on = new QRadioButton(QStringLiteral("On"));
        on->setChecked(true);
        auto *off = new QRadioButton(QStringLiteral("Off"));
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        // Half of the range, so in a track 200 px wide the thumb lands at the middle, and the
        // samples at either side fall on the active and the inactive part.
        slider->setValue(50);
        slider->setFixedWidth(200);
        QFrame *divider = app::makeDivider();
        auto *progress = new QProgressBar;
        progress->setRange(0, 100);
        progress->setValue(50);
        progress->setTextVisible(false);
        progress->setFixedWidth(200);
        // The list's type is spelled out because the five pointers have different types and could
        // not be deduced from plain braces.
        for (QWidget *w : std::initializer_list<QWidget *> { on, off, slider, divider, progress })
            stage.layout->addWidget(w);
        const QImage image = stage.shot();

        // The indicator sits at the left of the radio's box.
        const QRect onBox = stage.rectOf(on);
        const QRect offBox = stage.rectOf(off);
        // A column 28 px wide at the origin, moved onto either radio. It leaves out most of the
        // label, so the counts tell about the indicator.
        const QRect indicator(0, 0, 28, onBox.height());
        EXPECT_GT(countNear(image, indicator.translated(onBox.topLeft()), c.accent.rgb(), 8), 20);
        EXPECT_EQ(countNear(image, indicator.translated(offBox.topLeft()), c.accent.rgb(), 8), 0);
        EXPECT_GT(countNear(image, indicator.translated(offBox.topLeft()), c.textMuted.rgb(), 8),
                  10);

        // Thumb in the secondary colour at the middle of the track.
        const QRect s = stage.rectOf(slider);
        EXPECT_EQ(image.pixel(s.center()), 0xFF3FBCC9u);
        // Right of the thumb: the inactive track, the faint fill over the background.
        EXPECT_LE(colourDistance(image.pixel(s.right() - 20, s.center().y()),
                                 over(c.background.rgb(), c.faintFill)),
                  2);
        EXPECT_EQ(image.pixel(s.left() + 30, s.center().y()), 0xFF3FBCC9u);

        EXPECT_EQ(divider->height(), 1);
        const QRect d = stage.rectOf(divider);
        // The hairline is translucent, so the expected colour is a blend. In the dark theme
        // 0x1AFFFFFF over 0x04141A raises the red from 4 to about 30.
        EXPECT_LE(colourDistance(image.pixel(d.center()), over(c.background.rgb(), c.hairline)), 1);

        const QRect p = stage.rectOf(progress);
        // At 50 of 100 the bar of 200 px is filled for about 100. This reads x 40 inside the
        // filled half, and the next check 40 px from the right end in the empty half.
        EXPECT_EQ(image.pixel(p.left() + 40, p.center().y()), c.accent.rgb());
        EXPECT_NE(image.pixel(p.right() - 40, p.center().y()), c.accent.rgb());
    }
}

TEST(VesperStyle, TooltipsAreSurfacePills)
{
    ThemeScope scope;
    app::applyAppTheme(*qApp, Brightness::dark);
    const VesperPalette &c = VesperPalette::dark();
    QImage image(120, 24, QImage::Format_ARGB32_Premultiplied);
    // Black differs from the tooltip's surface colour, so corners left unpainted can be told from
    // painted ones.
    image.fill(Qt::black);
    QStyleOption option;
    option.rect = image.rect();
    {
        // The inner scope ends the painter before the image is read. No widget is passed, so the
        // style has only the option's rectangle to work from.
        QPainter p(&image);
        qApp->style()->drawPrimitive(QStyle::PE_PanelTipLabel, &option, &p, nullptr);
    }
    EXPECT_EQ(image.pixel(60, 12), c.surface.rgb());
    EXPECT_EQ(image.pixel(1, 1), QColor(Qt::black).rgb()) << "rounded ends";
    QStyleHintReturnMask mask;
    // The hint both returns whether there is a mask and fills `mask`, whose region is then tested
    // by points. With a height of 24 the rounded ends have a radius of 12, so (12, 12) is the
    // centre of the left end and belongs to the shape, while the corner (0, 0) does not.
    ASSERT_TRUE(qApp->style()->styleHint(QStyle::SH_ToolTip_Mask, &option, nullptr, &mask));
    EXPECT_TRUE(mask.region.contains(QPoint(60, 12)));
    EXPECT_FALSE(mask.region.contains(QPoint(0, 0)));
    EXPECT_TRUE(mask.region.contains(QPoint(12, 12)));
}

TEST(VesperStyle, KeyboardFocusShowsAnAccentRing)
{
    ThemeScope scope;
    Stage stage(Brightness::light);
    const VesperPalette &c = VesperPalette::light();
    auto *button = new QPushButton(QStringLiteral("Save"));
    stage.layout->addWidget(button);
    stage.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.window));
    // The button has the focus in both shots below. What changes between them is only how the
    // focus is said to have arrived.
    button->setFocus();
    const QRect r = stage.rectOf(button);
    // Between the stadium and the box: the ring's room.
    const QRect ringRoom(r.left() + 20, r.top(), 20, 3);
    stage.window.setAttribute(Qt::WA_KeyboardFocusChange, false);
    EXPECT_EQ(countNear(stage.shot(), ringRoom, c.accent.rgb(), 40), 0) << "no ring after a click";
    // Qt sets this attribute on a window when focus moves by keyboard and hands it to styles as
    // part of the widget's state. Setting it by hand stands in for a press of Tab. The strip
    // searched has 20 by 3, or 60, pixels, of which more than 10 must be close to the accent.
    stage.window.setAttribute(Qt::WA_KeyboardFocusChange, true);
    EXPECT_GT(countNear(stage.shot(), ringRoom, c.accent.rgb(), 40), 10);
}

// Measures how much black a text puts on white: a white pixel adds 0, a black one 255, and
// antialiased edges something between. The text starts at x 4 on a baseline at 60, and whatever
// runs past the 400 by 80 image is not counted, so samples must fit.
int inkOf(const QFont &font, const QString &text)
{
    QImage image(400, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(4, 60), text);
    }
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - qGray(image.pixel(x, y));
    }
    return ink;
}

TEST(AppFonts, BundledFamiliesLoadAndOutfitWeightsUseTheirOwnFaces)
{
    // Fatal on failure, because the checks that follow would only describe substitute fonts.
    ASSERT_TRUE(app::loadAppFonts());
    EXPECT_EQ(app::urbanistFamily(), QStringLiteral("Urbanist"));
    EXPECT_FALSE(app::materialIconFamily().isEmpty());
    // "Outfit" by name reaches the bundled family whatever its files call it.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Outfit"))).family(), app::outfitFamily());

    // Each weight is a face of its own: heavier faces put down more ink.
    const QString sample = QStringLiteral("PICTARRA 0123");
    int previous = 0;
    // The order matters: each weight is compared with the one before it.
    for (int weight : { 400, 600, 700, 800 }) {
        const QFont font = app::outfitFont(40, weight);
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), app::outfitFamily());
        // The weight of the face that was matched, so a request answered with a neighbouring
        // weight is noticed.
        EXPECT_EQ(info.weight(), weight) << "matched face for weight " << weight;
        const int ink = inkOf(font, sample);
        // Asks for at least 3 percent more than the last: after an ink of 100000 the next weight
        // has to exceed 103000. The first is compared with 0 and only has to draw something.
        EXPECT_GT(ink, previous * 1.03) << "weight " << weight;
        previous = ink;
    }
    EXPECT_EQ(QFontInfo(app::urbanistFont(14, 600)).weight(), 600);
}

TEST(AppFonts, IconFontDrawsIconsByName)
{
    const QFont icons = app::materialIconFont(24);
    EXPECT_EQ(QFontInfo(icons).family(), app::materialIconFamily());
    // Checks that the icon's first character has a glyph in this very font, so that it is not left
    // to a substitute.
    EXPECT_TRUE(QFontMetrics(icons).inFont(app::materialIcon(u"check").at(0)));
    // Four fully black pixels already give 1020, so this asks only that something visible was
    // drawn.
    EXPECT_GT(inkOf(icons, app::materialIcon(u"photo_camera")), 1000);
}

} // namespace
} // namespace pictarra::testing
