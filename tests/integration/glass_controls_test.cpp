// The shared controls rendered into images: glass panels over a known backdrop, the wordmark,
// pill buttons, the window bar and the switch.
#include "app/controls/chrome/app_window_bar.h"
#include "app/controls/chrome/brand_wordmark.h"
#include "app/controls/chrome/glass_container.h"
#include "app/controls/chrome/icon_button.h"
#include "app/controls/chrome/liquid_background.h"
#include "app/controls/chrome/pill_button.h"
#include "app/controls/chrome/toggle_switch.h"
#include "app/theme/app_fonts.h"
#include "app/theme/vesper_palette.h"
#include "app/theme/vesper_theme.h"
#include "integration/style_test_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace pictarra::testing {
namespace {

using app::VesperPalette;
using plugins::Brightness;

// A backdrop of sharp vertical stripes in two colours, painted and offered as is.
class StripedBackdrop : public QWidget, public app::BackdropSource
{
public:
    // The two colours lie 54 grey levels apart (qGray gives 89 for this one and 143 for the
    // other), so any stripe left visible inside a panel would far exceed the 3 levels the
    // smoothness checks allow.
    static constexpr QRgb a = 0xFF2060C0;
    static constexpr QRgb b = 0xFF40C0A0;

    // Fills the image once in stripes 12 pixels wide: x 0 to 11 gets b, 12 to 23 gets a, and so
    // on. The resize has to come first, because the image and both loops take their bounds from
    // the widget's size.
    StripedBackdrop()
    {
        resize(320, 220);
        m_image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        for (int x = 0; x < width(); ++x) {
            for (int y = 0; y < height(); ++y)
                m_image.setPixel(x, y, (x / 12) % 2 ? a : b);
        }
    }
    // Raises the version without changing a pixel, so a test can see whether the glass goes by the
    // version number alone.
    void touch() { ++m_version; }

    QWidget *backdropWidget() override { return this; }
    // Offers the same image that paintEvent draws, so the pixels around a panel and the picture
    // handed to it agree exactly.
    Picture backdropPicture() override { return { m_image, QPointF(0, 0), 1.0, m_version }; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, m_image); }

private:
    QImage m_image;
    quint64 m_version = 1;
};

// Averages each channel with integer division, which gives (48, 144, 176) for the two stripe
// colours. The stripes are equally wide, so a wide blur of them tends towards this colour.
QRgb mean(QRgb x, QRgb y)
{
    return qRgb((qRed(x) + qRed(y)) / 2, (qGreen(x) + qGreen(y)) / 2, (qBlue(x) + qBlue(y)) / 2);
}

// Moves each channel away from the luminance l by a factor of 1.3 and clamps the result to 0..255.
// For the stripes' mean (48, 144, 176) l is about 125.9, so the result is (25, 149, 191).
QRgb saturated(QRgb c)
{
    const double l = 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c);
    auto ch = [l](int v) { return int(std::clamp(std::lround(-0.3 * l + 1.3 * v), 0L, 255L)); };
    return qRgb(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)));
}

TEST(GlassContainer, BlursAndSaturatesWhatLiesBehindUnderTheGlassFill)
{
    ThemeScope scope;
    for (Brightness theme : { Brightness::light, Brightness::dark }) {
        SCOPED_TRACE(theme == Brightness::light ? "light" : "dark");
        app::appBrightness().setValue(theme);
        const VesperPalette &c = VesperPalette::forBrightness(theme);
        StripedBackdrop backdrop;
        // The backdrop passed last is also the panel's parent. The geometry below is therefore in
        // backdrop coordinates, rendering the backdrop draws the panel too, and the panel is
        // deleted with it.
        auto *panel = new app::GlassContainer(nullptr, {}, &backdrop);
        panel->setGeometry(40, 40, 240, 140);
        const QImage image = rendered(&backdrop);

        // Inside: no stripes left, one smooth colour; outside, the stripes at full contrast.
        int lowest = 255, highest = 0;
        // The panel covers x 40 to 279 and y 40 to 179, so this row runs through its middle and
        // stays 30 pixels clear of the side edges. The 180 columns span fifteen stripe widths.
        for (int x = 70; x < 250; ++x) {
            const int grey = qGray(image.pixel(x, 110));
            lowest = qMin(lowest, grey);
            highest = qMax(highest, grey);
        }
        EXPECT_LE(highest - lowest, 3) << "the panel's pixels are smooth";
        // Row 20 is above the panel. Column 100 falls in stripe 8 and column 112 in stripe 9, so
        // the two pixels must have different colours.
        EXPECT_NE(image.pixel(100, 20), image.pixel(112, 20)) << "the backdrop itself is sharp";

        // The stripes' average, saturated by 1.3, under the theme's glass fill.
        const QRgb expected =
            over(saturated(mean(StripedBackdrop::a, StripedBackdrop::b)), c.glassFill);
        // The order matters in the expected colour: blur, then saturation, then the fill on top.
        // The tolerance of 4 leaves room for rounding along the way.
        EXPECT_LE(colourDistance(image.pixel(160, 110), expected), 4)
            << std::hex << image.pixel(160, 110) << " vs " << expected;

        // Rounded corners show the backdrop; the top edge carries the hairline.
        EXPECT_EQ(image.pixel(41, 41), backdrop.backdropPicture().image.pixel(41, 41));
        // Row 40 is the panel's first row. The base colour is read from the panel itself three
        // rows lower, so the check does not depend on the exact fill colour of the theme.
        EXPECT_LE(colourDistance(image.pixel(160, 40), over(image.pixel(160, 43), c.hairline)), 3);
    }
}

// The version the panel reports stands for its blurred picture. It must survive a plain repaint,
// and change when the backdrop's version or the panel's own position changes.
TEST(GlassContainer, ReusesItsBlurUntilTheBackdropChanges)
{
    StripedBackdrop backdrop;
    auto *panel = new app::GlassContainer(nullptr, {}, &backdrop);
    panel->setGeometry(40, 40, 200, 100);
    rendered(&backdrop);
    // The number itself has no expected value; it is only compared with the ones read after later
    // renders.
    const quint64 first = panel->backdropPicture().version;
    rendered(&backdrop);
    EXPECT_EQ(panel->backdropPicture().version, first);
    backdrop.touch();
    rendered(&backdrop);
    EXPECT_NE(panel->backdropPicture().version, first);
    const quint64 second = panel->backdropPicture().version;
    // The backdrop's version stays as it was, so the move alone has to make the old blur stale.
    panel->move(50, 40);
    rendered(&backdrop);
    EXPECT_NE(panel->backdropPicture().version, second) << "moved over another part";
}

// Stacks glass on glass: the pill's backdrop should be the panel, which is already smooth, so the
// pill's own surface must be smooth as well.
TEST(GlassContainer, GlassInsideAPanelBlursThePanelNotTheStripes)
{
    StripedBackdrop backdrop;
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    auto *pill = new app::PillButton(QStringLiteral("Save"), [] {},
                                     { .icon = {}, .glass = true, .compact = false });
    row->addWidget(pill);
    // The stretch takes up the spare width, so the pill stays at the left of the row instead of
    // being widened.
    row->addStretch(1);
    auto *panel = new app::GlassContainer(content, {}, &backdrop);
    panel->setGeometry(20, 20, 280, 120);
    const QImage image = rendered(&backdrop);
    // Read after the render, when the layout has placed the pill, and mapped to the backdrop
    // because the image shows the whole backdrop.
    const QRect r(pill->mapTo(&backdrop, QPoint(0, 0)), pill->size());
    int lowest = 255, highest = 0;
    // A strip inside the stadium, left of the label.
    for (int x = r.left() + r.height() / 2; x < r.left() + r.height() / 2 + 6; ++x) {
        const int grey = qGray(image.pixel(x, r.top() + 6));
        lowest = qMin(lowest, grey);
        highest = qMax(highest, grey);
    }
    EXPECT_LE(highest - lowest, 3);
}

TEST(BrandWordmark, LastFourLettersInTheAccentAndTheRestByTheme)
{
    ThemeScope scope;
    for (Brightness theme : { Brightness::light, Brightness::dark }) {
        SCOPED_TRACE(theme == Brightness::light ? "light" : "dark");
        app::appBrightness().setValue(theme);
        const VesperPalette &c = VesperPalette::forBrightness(theme);
        QWidget stage;
        stage.setAutoFillBackground(true);
        QPalette p = stage.palette();
        // The stage is plain white or black, so the only other colours in the image come from the
        // letters and their smoothed edges.
        p.setColor(QPalette::Window, theme == Brightness::light ? Qt::white : Qt::black);
        stage.setPalette(p);
        auto *mark = new app::BrandWordmark(40, &stage);
        mark->resize(mark->sizeHint());
        stage.resize(mark->size());
        const QImage image = rendered(&stage);
        const int w = image.width();
        // The first and last 45 percent of the width are examined and the tenth between them is
        // skipped. The letters differ in width, so the change of colour need not fall exactly at
        // the half.
        const QRect lead(0, 0, w * 45 / 100, image.height());
        const QRect tail(w * 55 / 100, 0, w * 45 / 100, image.height());
        // On the dark theme the leading letters are expected in pure white, not in the palette's
        // text colour.
        const QRgb leadColour = theme == Brightness::light ? c.text.rgb() : qRgb(255, 255, 255);
        // Each half is checked twice: enough pixels of its own colour, and not one of the other
        // half's. A mark in a single colour would fail the zero counts.
        EXPECT_GT(countNear(image, lead, leadColour, 8), 200);
        EXPECT_EQ(countNear(image, lead, c.accent.rgb(), 8), 0);
        EXPECT_GT(countNear(image, tail, c.accent.rgb(), 8), 200);
        EXPECT_EQ(countNear(image, tail, leadColour, 8), 0);
    }
}

// The spacing is added after each of the eight letters, the last one included. At size 30 that is
// 8 * 0.08 * 30 = 19.2 pixels more than the plain text, give or take 2.
TEST(BrandWordmark, OutfitExtraBoldSpacedByEightHundredthsOfTheSize)
{
    const qreal size = 30;
    QFont plain = app::outfitFont(size, 800);
    const qreal unspaced = QFontMetricsF(plain).horizontalAdvance(QStringLiteral("PICTARRA"));
    const QSizeF spaced = app::BrandWordmark::measure(size);
    EXPECT_NEAR(spaced.width() - unspaced, 8 * 0.08 * size, 2.0);
}

TEST(PillButton, GradientFormFillsTheStadiumWithTheAccentGradient)
{
    ThemeScope scope;
    // The host starts without a parent and is put on the stage further down, once the pill exists
    // as its child.
    auto *host = new app::GlassContainer;
    QWidget stage;
    stage.setAutoFillBackground(true);
    QPalette p = stage.palette();
    p.setColor(QPalette::Window, Qt::white);
    stage.setPalette(p);
    auto *pill = new app::PillButton(
        QStringLiteral("Capture"), [] {},
        { .icon = QStringLiteral("photo_camera"), .glass = false, .compact = false }, host);
    host->setParent(&stage);
    host->setGeometry(0, 0, 300, 160);
    pill->resize(pill->sizeHint());
    pill->move(40, 30);
    stage.resize(300, 160);
    const QImage image = rendered(&stage);
    const QRect r(pill->mapTo(&stage, QPoint(0, 0)), pill->size());

    // Half the height in from either end is where the round caps stop, so both samples lie on the
    // straight part. One is near the top left and the other near the bottom right, which puts them
    // far apart along the gradient, and 4 pixels from the edge keeps them off the label.
    const QRgb left = image.pixel(r.left() + r.height() / 2, r.top() + 4);
    const QRgb right = image.pixel(r.right() - r.height() / 2, r.bottom() - 4);
    EXPECT_LE(colourDistance(left, app::vesper::gradientStart), 12) << std::hex << left;
    EXPECT_LE(colourDistance(right, app::vesper::gradientEnd), 12) << std::hex << right;
    EXPECT_GT(colourDistance(left, right), 20) << "a gradient, not one colour";
    EXPECT_GT(countNear(image, r, app::vesper::onGradient, 10), 30) << "icon and label";
    // The stadium's corners stay clear of the fill; under the button lies its glow.
    EXPECT_GT(colourDistance(image.pixel(r.left() + 1, r.top() + 1), app::vesper::gradientStart),
              40);
    // Both pixels lie in the same column of the host below the pill, one 10 pixels under it and
    // one near the host's lower edge. Only a glow that fades with distance makes them differ.
    const QRgb below = image.pixel(r.center().x(), r.bottom() + 10);
    const QRgb farAway = image.pixel(r.center().x(), 150);
    EXPECT_GT(colourDistance(below, farAway), 4) << "the glow under the button";
}

// The height is the taller of icon and text line plus a fixed 16 or 30 pixels. The width is the
// text plus 55 pixels in the compact form (32 + 15 + 8) and 82 in the full one (56 + 18 + 8). The
// fonts must match the ones the button uses, or the text widths drift apart.
TEST(PillButton, SizesOfTheCompactAndFullForms)
{
    const QFontMetricsF small(app::urbanistFont(13, 600, 0.2));
    const QFontMetricsF large(app::urbanistFont(15, 600, 0.2));
    app::PillButton compact(
        QStringLiteral("Copy"), [] {},
        { .icon = QStringLiteral("content_copy"), .glass = false, .compact = true });
    app::PillButton full(
        QStringLiteral("Copy"), [] {},
        { .icon = QStringLiteral("content_copy"), .glass = false, .compact = false });
    EXPECT_NEAR(compact.sizeHint().height(), qMax(small.height(), 15.0) + 16, 1);
    EXPECT_NEAR(full.sizeHint().height(), qMax(large.height(), 18.0) + 30, 1);
    EXPECT_NEAR(compact.sizeHint().width(),
                32 + 15 + 8 + small.horizontalAdvance(QStringLiteral("Copy")), 1);
    EXPECT_NEAR(full.sizeHint().width(),
                56 + 18 + 8 + large.horizontalAdvance(QStringLiteral("Copy")), 1);
}

TEST(PillButton, KeyboardAndClicksCallOnPressed)
{
    QWidget window;
    int presses = 0;
    auto *first = new app::PillButton(
        QStringLiteral("One"), [&] { ++presses; }, {}, &window);
    auto *second = new app::PillButton(
        QStringLiteral("Two"), [] {}, {}, &window);
    // An empty function makes the button inert: it takes no focus, which the Tab checks below
    // depend on.
    auto *inert = new app::PillButton(QStringLiteral("Three"), {}, {}, &window);
    second->move(0, 60);
    inert->move(0, 120);
    window.show();
    // Focus and key events need a window that is really on screen, so the test stops here if it
    // never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    first->setFocus();

    QTest::keyClick(first, Qt::Key_Return);
    QTest::keyClick(first, Qt::Key_Enter);
    QTest::keyClick(first, Qt::Key_Space);
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    // Return, Enter, Space and the click count once each; a key that fired on both press and
    // release would give more.
    EXPECT_EQ(presses, 4);

    // Tab goes to the window, which moves the focus along its chain. From the first button it
    // reaches the second, and from there it wraps past the inert third back to the first.
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(first->hasFocus()) << "a button without an action is skipped";
    EXPECT_EQ(inert->focusPolicy(), Qt::NoFocus);
}

TEST(PillButton, KeyboardFocusRingAroundTheButton)
{
    ThemeScope scope;
    QWidget window;
    window.setAutoFillBackground(true);
    auto *host = new app::GlassContainer(nullptr, {}, &window);
    host->setGeometry(0, 0, 260, 120);
    auto *pill = new app::PillButton(
        QStringLiteral("Save"), [] {}, { .icon = {}, .glass = true, .compact = false }, host);
    pill->move(40, 40);
    pill->resize(pill->sizeHint());
    window.resize(260, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    pill->setFocus();
    // A strip of 30 by 2 pixels just above the pill's top edge, outside the button itself. The
    // host sits at (0, 0), so the pill's position in the host is also its position in the window.
    const QRect ring(pill->x() + 20, pill->y() - 3, 30, 2);
    // The pill holds the focus in both renders. Only this attribute changes, so the ring must
    // depend on how the focus arrived and not on the focus alone.
    window.setAttribute(Qt::WA_KeyboardFocusChange, false);
    EXPECT_EQ(countNear(rendered(&window), ring, VesperPalette::light().accent.rgb(), 30), 0);
    window.setAttribute(Qt::WA_KeyboardFocusChange, true);
    // More than 20 of the strip's 60 pixels have to be close to the accent, which allows for a
    // thin ring with smoothed edges.
    EXPECT_GT(countNear(rendered(&window), ring, VesperPalette::light().accent.rgb(), 30), 20);
}

TEST(PillButton, RippleStaysInsideTheStadium)
{
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, Qt::white);
    window.setPalette(p);
    auto *pill = new app::PillButton(
        QStringLiteral("Capture"), [] {}, {}, &window);
    pill->resize(pill->sizeHint());
    window.resize(pill->size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage before = rendered(&window);
    // The press is held while the second image is taken, because the ink has to be showing at that
    // moment. The point is the centre of the left round cap, the closest the ripple gets to the
    // corners.
    QTest::mousePress(pill, Qt::LeftButton, {}, QPoint(pill->height() / 2, pill->height() / 2));
    QTest::qWait(150);
    const QImage pressed = rendered(&window);
    QTest::mouseRelease(pill, Qt::LeftButton, {}, QPoint(pill->height() / 2, 4));
    // Corners outside the stadium are untouched; inside, the ink shows.
    EXPECT_EQ(pressed.pixel(0, 0), before.pixel(0, 0));
    EXPECT_EQ(pressed.pixel(1, pill->height() - 2), before.pixel(1, pill->height() - 2));
    // Four pixels below the pressed point, so well within the spreading ink.
    const QPoint inside(pill->height() / 2, pill->height() / 2 + 4);
    EXPECT_NE(pressed.pixel(inside), before.pixel(inside));
}

TEST(IconButton, DrawsItsIconInTheChosenColourAndActsOnKeys)
{
    ThemeScope scope;
    app::appBrightness().setValue(Brightness::dark);
    QWidget window;
    window.setAutoFillBackground(true);
    int presses = 0;
    auto *button = new app::IconButton(
        QStringLiteral("settings"), [&] { ++presses; },
        { .iconSize = 24, .color = &VesperPalette::accent, .tooltip = QStringLiteral("Settings") },
        &window);
    auto *inert = new app::IconButton(QStringLiteral("close"), {}, {}, &window);
    inert->move(50, 0);
    window.resize(100, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The button is larger than its icon: a 24 pixel icon sits in a 40 by 40 area.
    EXPECT_EQ(button->size(), QSize(40, 40));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Settings"));
    EXPECT_GT(
        countNear(rendered(&window), QRect(0, 0, 40, 40), VesperPalette::dark().accent.rgb(), 8),
        40);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Space);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(inert->focusPolicy(), Qt::NoFocus);
    // Without an action the icon button is disabled outright, as well as left out of the focus
    // chain.
    EXPECT_FALSE(inert->isEnabled());
}

TEST(AppWindowBar, LaysOutLeadingBrandOrTitleActionsAndMargins)
{
    ThemeScope scope;
    auto *leading = new QWidget;
    leading->setFixedSize(40, 40);
    auto *action = new QWidget;
    action->setFixedSize(36, 36);
    app::AppWindowBar withBrand({ .title = {},
                                  .tabBar = nullptr,
                                  .leading = leading,
                                  .actions = { action },
                                  .showBrand = true });
    withBrand.resize(480, 60);
    withBrand.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&withBrand));
    // The bar keeps its own height of 48 although it was resized to 60.
    EXPECT_EQ(withBrand.height(), 48);
    EXPECT_EQ(leading->x(), 0);
    auto *brand = withBrand.findChild<app::BrandLockup *>();
    ASSERT_NE(brand, nullptr);
    // The leading widget is 40 wide and starts at 0, so the brand follows at 40 + 4 = 44.
    EXPECT_EQ(brand->x(), 44) << "4 pixels after the leading button";
    // QRect::right() is the last column inside the rectangle, so a margin of 6 in a width of 480
    // gives 473, not 474.
    EXPECT_EQ(action->geometry().right(), 480 - 6 - 1);

    auto *title = new QLabel; // stands in for a tab bar
    app::AppWindowBar withTitle({ .title = QStringLiteral("Settings"),
                                  .tabBar = nullptr,
                                  .leading = nullptr,
                                  .actions = {},
                                  .showBrand = false });
    withTitle.resize(480, 48);
    withTitle.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&withTitle));
    auto *label = withTitle.findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->x(), 18) << "18 pixels without a leading button";
    EXPECT_EQ(label->text(), QStringLiteral("Settings"));
    // QFontInfo reports the font actually in use, so a missing Outfit font that was silently
    // replaced would show up here.
    EXPECT_EQ(QFontInfo(label->font()).family(), app::outfitFamily());
    EXPECT_EQ(label->font().pixelSize(), 15);
    EXPECT_EQ(label->font().weight(), QFont::DemiBold);

    app::AppWindowBar withTabs(
        { .title = {}, .tabBar = title, .leading = nullptr, .actions = {}, .showBrand = false });
    withTabs.resize(480, 48);
    withTabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&withTabs));
    // The margins of 18 and 6 leave 456 pixels; one pixel of slack makes the limit 455.
    EXPECT_GE(title->width(), 480 - 18 - 6 - 1) << "the tab bar fills the width";

    // Glass fill with a hairline along the bottom edge.
    const VesperPalette &c = VesperPalette::light();
    const QImage image = rendered(&withTitle);
    // Row 47 is the last of the 48. The base colour comes from the same column two rows higher,
    // well to the right of the title's text.
    EXPECT_LE(colourDistance(image.pixel(300, 47), over(image.pixel(300, 45), c.hairline)), 2);
}

TEST(ToggleSwitch, ColoursFollowTheStateAndInputFlipsIt)
{
    ThemeScope scope;
    const VesperPalette &c = VesperPalette::light();
    QWidget window;
    window.setAutoFillBackground(true);
    auto *toggle = new app::ToggleSwitch(&window);
    toggle->resize(toggle->sizeHint());
    window.resize(toggle->size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect r = toggle->rect();
    // Thumb on the left, muted, while off.
    const QPoint offThumb(r.center().x() - 10, r.center().y());
    const QPoint onThumb(r.center().x() + 10, r.center().y());
    EXPECT_EQ(rendered(&window).pixel(offThumb), c.textMuted.rgb());

    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(toggle->isChecked());
    QTest::qWait(250); // the thumb slides
    // Compared exactly, so the slide must have finished; a shorter wait could catch the thumb on
    // its way.
    EXPECT_EQ(rendered(&window).pixel(onThumb), 0xFF3FBCC9u);
    QTest::keyClick(toggle, Qt::Key_Return);
    EXPECT_FALSE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
}

TEST(LiquidBackground, WithoutOpenGlShowsTheThemesRadialGradient)
{
    ThemeScope scope;
    // Set before each background is created, so that the widget already finds the variable when it
    // is built.
    qputenv("PICTARRA_NO_OPENGL", "1");
    for (Brightness theme : { Brightness::light, Brightness::dark }) {
        app::appBrightness().setValue(theme);
        app::LiquidBackground background;
        background.resize(200, 160);
        background.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&background));
        QTest::qWait(20);
        EXPECT_FALSE(background.hasShader());
        EXPECT_FALSE(background.isTicking());
        QImage expected(background.size(), QImage::Format_ARGB32_Premultiplied);
        {
            // The inner scope ends the painter before the image is read; a QImage must not be used
            // while a painter is still active on it.
            QPainter p(&expected);
            app::paintHeroGradient(p, QRectF(expected.rect()), theme == Brightness::light);
        }
        const QImage image = rendered(&background);
        // These points must match exactly, because the widget is expected to paint with the same
        // paintHeroGradient call over the same rectangle.
        for (QPoint at : { QPoint(144, 19), QPoint(10, 150), QPoint(100, 80) })
            EXPECT_EQ(image.pixel(at), expected.pixel(at));
        // The gradient's centre colour sits near alignment (0.44, -0.76).
        const QRgb centre = theme == Brightness::light ? 0xFFC2E1F6 : 0xFF063947;
        // An alignment runs from -1 to 1 across the widget, so (0.44, -0.76) in 200 by 160 is x =
        // 1.44 / 2 * 200 = 144 and y = 0.24 / 2 * 160 = 19.2.
        EXPECT_LE(colourDistance(image.pixel(144, 19), centre), 3);
    }
    qunsetenv("PICTARRA_NO_OPENGL");
}

} // namespace
} // namespace pictarra::testing
