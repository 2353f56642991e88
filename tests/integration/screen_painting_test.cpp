// What the screens' own painters put on screen, checked by pixels: the shortcut chip in both
// forms, the gradient headline, the dialog surface with the dimmed window behind it.
#include "app/controls/chrome/modal_dialog.h"
#include "app/screens/windows/home_parts.h"
#include "app/theme/vesper_palette.h"
#include "app/theme/vesper_theme.h"
#include "integration/style_test_support.h"

#include <QApplication>
#include <QCoroTask>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pictarra::testing {
namespace {

using app::VesperPalette;
using plugins::Brightness;

const char *name(Brightness theme)
{
    return theme == Brightness::light ? "light" : "dark";
}

// The pixel of column x (within rows top..bottom) that stands out most from `background`.
QRgb strongest(const QImage &image, int x, int top, int bottom, QRgb background)
{
    QRgb best = background;
    for (int y = top; y <= bottom; ++y) {
        if (colourDistance(image.pixel(x, y), background) > colourDistance(best, background))
            best = image.pixel(x, y);
    }
    return best;
}

// Of the columns left..right, the standing-out pixel nearest to `wanted`.
QRgb nearestInColumns(const QImage &image, int left, int right, QRgb background, QRgb wanted)
{
    QRgb best = background;
    for (int x = left; x <= right; ++x) {
        const QRgb c = strongest(image, x, 0, image.height() - 1, background);
        if (colourDistance(c, background) > 40 &&
            colourDistance(c, wanted) < colourDistance(best, wanted))
            best = c;
    }
    return best;
}

TEST(ShortcutChip, ActiveShowsTheLabelInAccentTakenShowsItStruckInTheWarningColour)
{
    ThemeScope scope;
    for (Brightness theme : { Brightness::light, Brightness::dark }) {
        SCOPED_TRACE(name(theme));
        app::applyAppTheme(*qApp, theme);
        const VesperPalette &c = VesperPalette::forBrightness(theme);
        app::ShortcutChip chip;
        chip.setShortcut(QStringLiteral("Ctrl + Shift + S"), true);
        chip.resize(chip.sizeHint());
        QImage image = rendered(&chip);
        const QRect all = image.rect();
        EXPECT_GT(countNear(image, all, c.accent.rgb(), 24), 20);
        EXPECT_EQ(countNear(image, all, c.warning().rgb(), 24), 0);

        chip.setShortcut(QStringLiteral("Ctrl + Shift + S"), false);
        chip.resize(chip.sizeHint());
        image = rendered(&chip);
        EXPECT_EQ(countNear(image, image.rect(), c.accent.rgb(), 24), 0);
        // The warning icon at the start.
        EXPECT_GT(countNear(image, QRect(10, 0, 18, image.height()), c.warning().rgb(), 40), 10);
        // The label struck through: every column of it, gaps between words included, has the
        // warning colour in the chip's middle rows. (The label fills the right 30 % of the chip.)
        int crossed = 0, columns = 0;
        for (int x = image.width() * 7 / 10; x < image.width() - 14; ++x, ++columns) {
            for (int y = image.height() / 2 - 3; y <= image.height() / 2 + 3; ++y) {
                if (colourDistance(image.pixel(x, y), c.warning().rgb()) <= 90) {
                    ++crossed;
                    break;
                }
            }
        }
        EXPECT_EQ(crossed, columns) << "no strike-through line";
        // The chip fill is the warning colour at 8 %: a pixel inside, clear of the text.
        const QRgb inside = image.pixel(image.width() - 6, image.height() / 2);
        EXPECT_LE(
            colourDistance(inside,
                           over(c.background.rgb(),
                                QColor::fromRgba((c.warning().rgb() & 0xFFFFFF) | 0x14000000))),
            4);
    }
}

TEST(Headline, CaptureInTheAccentGradientTheRestInTheHeadingColour)
{
    ThemeScope scope;
    for (Brightness theme : { Brightness::light, Brightness::dark }) {
        SCOPED_TRACE(name(theme));
        app::applyAppTheme(*qApp, theme);
        const VesperPalette &c = VesperPalette::forBrightness(theme);
        app::Headline headline;
        headline.resize(headline.sizeHint());
        EXPECT_EQ(headline.height(), 30); // 26 × 1.15
        const QImage image = rendered(&headline);
        const QRgb background = c.background.rgb();
        const QRect word = headline.gradientWordRect().toRect();

        // "Ready to" in the text colour (light) or white (dark).
        const QRgb heading = c.isLight ? c.text.rgb() : qRgb(255, 255, 255);
        EXPECT_LE(colourDistance(nearestInColumns(image, 2, word.left() - 12, background, heading),
                                 heading),
                  8);
        // "capture." runs from the gradient's first colour on its left to its last on its right.
        const QRgb left = nearestInColumns(image, word.left(), word.left() + 16, background,
                                           app::vesper::gradientStart);
        const QRgb right = nearestInColumns(image, word.right() - 24, word.right(), background,
                                            app::vesper::gradientEnd);
        EXPECT_LE(colourDistance(left, app::vesper::gradientStart), 14);
        EXPECT_LE(colourDistance(right, app::vesper::gradientEnd), 14);
        EXPECT_GT(colourDistance(left, right), 30);
    }
}

// The chip and the headline keep their painting between frames of the animated background: a
// theme switch or a new shortcut must still show at once on the same widgets.
TEST(ShortcutChip, SameWidgetsRepaintOnThemeSwitchAndNewLabel)
{
    ThemeScope scope;
    app::applyAppTheme(*qApp, Brightness::light);
    app::ShortcutChip chip;
    chip.setShortcut(QStringLiteral("Ctrl + Shift + S"), true);
    chip.resize(chip.sizeHint());
    app::Headline headline;
    headline.resize(headline.sizeHint());
    const QImage lightChip = rendered(&chip);
    const QImage lightHeadline = rendered(&headline);

    app::applyAppTheme(*qApp, Brightness::dark);
    const VesperPalette &dark = VesperPalette::forBrightness(Brightness::dark);
    const QImage darkHeadline = rendered(&headline);
    const QRect word = headline.gradientWordRect().toRect();
    EXPECT_LE(colourDistance(nearestInColumns(darkHeadline, 2, word.left() - 12,
                                              dark.background.rgb(), qRgb(255, 255, 255)),
                             qRgb(255, 255, 255)),
              8);
    EXPECT_NE(darkHeadline, lightHeadline);
    EXPECT_NE(rendered(&chip), lightChip);

    // Same size, other label: the picture is painted again.
    app::applyAppTheme(*qApp, Brightness::light);
    chip.setShortcut(QStringLiteral("Ctrl + Shift + X"), true);
    EXPECT_NE(rendered(&chip), lightChip);
}

TEST(DialogSurface, SurfaceWithHairlineBorderOverADimmedWindow)
{
    ThemeScope scope;
    app::applyAppTheme(*qApp, Brightness::light);
    const VesperPalette &c = VesperPalette::light();
    QWidget behind;
    behind.resize(480, 460);
    behind.show();
    auto *dialog =
        new app::ModalDialog({ QStringLiteral("Shortcut unavailable"), QStringLiteral("Some text."),
                               QStringLiteral("Later"), QStringLiteral("Change shortcut") },
                             &behind);
    auto task = app::showModalDialog(dialog);
    QCoreApplication::processEvents();

    auto *title = dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font().pixelSize(), 18);
    EXPECT_EQ(title->font().weight(), QFont::Bold);
    EXPECT_EQ(QFontInfo(title->font()).family(), QFontInfo(app::dialogTitleFont()).family());
    EXPECT_TRUE(dialog->dismissButton()->isFlat()) << "the dismissive action is a text button";
    EXPECT_FALSE(dialog->confirmButton()->isFlat()) << "the confirming one is filled";

    const QImage surface = rendered(dialog);
    EXPECT_EQ(surface.pixel(surface.width() / 2, 6), c.surface.rgb());
    // The top edge is the hairline (its half-covered pixel row lies over the surface).
    const QRgb edge = surface.pixel(surface.width() / 2, 0);
    EXPECT_GT(colourDistance(edge, c.surface.rgb()), 4);
    EXPECT_LE(colourDistance(edge, over(c.surface.rgb(), c.hairline)), 8);

    // The window behind is dimmed while the dialog is open, and only then.
    auto *scrim = behind.findChild<QWidget *>(QStringLiteral("dialogScrim"));
    ASSERT_NE(scrim, nullptr);
    EXPECT_EQ(scrim->geometry(), behind.rect());
    EXPECT_TRUE(scrim->isVisible());
    dialog->answer(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(behind.findChild<QWidget *>(QStringLiteral("dialogScrim")), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace pictarra::testing
