// The quick overlay and the record set-up bar on their real widgets: what they show for their
// inputs, and what each of their controls reports.
#include "integration/recording_test_support.h"

#include "app/controls/chrome/glass_container.h"
#include "app/controls/chrome/styled_text.h"
#include "app/controls/recording/quick_menu.h"
#include "app/controls/recording/quick_toggle.h"
#include "app/controls/recording/record_setup_bar.h"
#include "app/controls/recording/setup_bar_parts.h"
#include "app/screens/capture/quickclip_capture_screen.h"
#include "app/screens/recording/quick_overlay_screen.h"

#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace pictarra::app;
using pictarra::testing::changedKeys;
using pictarra::testing::openMenu;

namespace {

// The pixel probes and click positions below are written for this window size. For example, (20,
// 780) lies near its bottom-left corner, clear of the panel.
constexpr QSize kMonitor(1280, 800);

// Opens the overlay with callbacks that only count or store what they are told, so a test compares
// the widget's reports with its own inputs. `open` has to come first, because `control` and
// `clickAt` dereference `screen`.
class QuickOverlayTest : public ::testing::Test
{
protected:
    void open(QuickOverlayScreen::Inputs inputs)
    {
        QuickOverlayScreen::Actions actions {
            .onScreenshot = [this] { ++calls["screenshot"]; },
            .onRecordScreen = [this] { ++calls["recordScreen"]; },
            .onRecordArea = [this] { ++calls["recordArea"]; },
            .onOpenRecordings = [this] { ++calls["openRecordings"]; },
            .onOpenSettings = [this] { ++calls["openSettings"]; },
            .onSettingsChanged = [this](const RecordingSettings &s) { reported.push_back(s); },
            .onClose = [this] { ++calls["close"]; },
        };
        // A second `open` would replace the screen but keep the earlier counts and reports, since
        // nothing here resets them.
        screen = std::make_unique<QuickOverlayScreen>(std::move(inputs), std::move(actions));
        screen->resize(kMonitor);
        screen->show();
        // Pending show and layout events have to run before a test reads geometry or clicks at a
        // position.
        QCoreApplication::processEvents();
    }
    // Looks the control up by object name and type. It returns null if either differs, so callers
    // assert on the result before using it.
    template<class T> T *control(const QString &name) const
    {
        return screen->findChild<T *>(name);
    }
    // Through the window, so that the click reaches whatever lies under it.
    void clickAt(QPoint at)
    {
        // The native window handle exists only after the screen has been shown. `at` is in the
        // overlay's own coordinates, as the overlay is the top-level window.
        QTest::mouseClick(screen->windowHandle(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }

    // Reading a missing key through `operator[]` gives 0, so an action that never fired compares
    // equal to 0. A misspelt key would read 0 as well.
    std::map<std::string, int> calls;
    std::vector<RecordingSettings> reported;
    // Declared last so that it is destroyed first: its callbacks write to `calls` and `reported`
    // through `this`.
    std::unique_ptr<QuickOverlayScreen> screen;
};

TEST_F(QuickOverlayTest, TilesInOrderEachCallItsAction)
{
    open({ std::nullopt, RecordingSettings(), QStringLiteral("Alt + X"),
           QStringLiteral("Ctrl + Alt + R") });
    // The label is also the end of the tile's object name, as in "tile:Record area"; the second
    // string is the key its callback counts under.
    const std::vector<std::pair<QString, std::string>> tiles {
        { "Screenshot", "screenshot" },   { "Record screen", "recordScreen" },
        { "Record area", "recordArea" },  { "Recordings", "openRecordings" },
        { "Settings", "openSettings" },
    };
    int lastX = -1;
    for (const auto &[label, action] : tiles) {
        auto *tile = control<QAbstractButton>(QStringLiteral("tile:") + label);
        ASSERT_NE(tile, nullptr) << label.toStdString();
        EXPECT_EQ(tile->size(), QSize(116, 124));
        // A tile's own x is relative to its parent, so it is mapped to the overlay before tiles
        // are compared.
        const int x = tile->mapTo(screen.get(), QPoint(0, 0)).x();
        EXPECT_GT(x, lastX) << "tiles out of order at " << label.toStdString();
        lastX = x;
        clickAt(tile->mapTo(screen.get(), tile->rect().center()));
        EXPECT_EQ(calls[action], 1) << label.toStdString();
    }
    // Choosing a tile reports that action alone; closing the overlay is left to whoever handles
    // it.
    EXPECT_EQ(calls["close"], 0);
}

TEST_F(QuickOverlayTest, HeaderHintAndRecordSubtitleFollowTheShortcutLabels)
{
    open({ std::nullopt, RecordingSettings(), QStringLiteral("Alt + X"),
           QStringLiteral("Ctrl + Alt + R") });
    // The pointer is used again after `update`, so the update has to change this widget in place
    // and not rebuild it.
    auto *hint = control<StyledText>(QStringLiteral("closeHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisibleTo(screen.get()));
    EXPECT_EQ(hint->text(), QStringLiteral("Alt + X or Esc to close"));

    // No shortcuts: no hint, no subtitle; Esc and the scrim still close.
    screen->update({ std::nullopt, RecordingSettings(), std::nullopt, std::nullopt });
    EXPECT_FALSE(hint->isVisibleTo(screen.get()));
    // Sent straight to `handleKey` to see its return value: false means that the key was not
    // taken.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(screen->handleKey(&other));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(screen->handleKey(&release));
    EXPECT_EQ(calls["close"], 0);
    // `keyClick` sends a press and a release, so a count of exactly 1 also shows that the release
    // does not close a second time.
    QTest::keyClick(screen.get(), Qt::Key_Escape);
    EXPECT_EQ(calls["close"], 1);
    // A click on the panel is not a click on the scrim.
    clickAt(screen->panel()->geometry().topLeft() + QPoint(4, 30));
    EXPECT_EQ(calls["close"], 1);
    clickAt(QPoint(5, kMonitor.height() - 5));
    EXPECT_EQ(calls["close"], 2);
}

TEST_F(QuickOverlayTest, PanelSitsCentredWithMostOfTheFreeSpaceBelow)
{
    open({ std::nullopt, RecordingSettings(), std::nullopt, std::nullopt });
    const QRect panel = screen->panel()->geometry();
    // `QRect::center` works on whole pixels: a 680-pixel panel at x 300 ends at 979 and has its
    // centre at 639, not 640. Hence the tolerance of 1.
    EXPECT_NEAR(panel.center().x(), kMonitor.width() / 2, 1);
    const int free = kMonitor.height() - panel.height();
    // 22.5 % of the free height goes above the panel. A panel 400 high would leave 400 free and
    // start at 90, with 310 below it.
    EXPECT_NEAR(panel.top(), free * 0.225, 1);
    // Five tiles and their spacing make the 640-pixel row the divider spans.
    EXPECT_GE(panel.width(), 640);
}

TEST_F(QuickOverlayTest, BackgroundIsTheBlurredPictureUnderTheScrimOrBlackWithout)
{
    // A white picture with one black square: blurred, the square's edge is soft.
    QImage picture(kMonitor, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 300; y < 500; ++y)
        for (int x = 100; x < 300; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    open({ picture, RecordingSettings(), std::nullopt, std::nullopt });
    // `pixelColor` counts image pixels, so the probes match widget coordinates only at a device
    // pixel ratio of 1.
    const QImage shown = screen->grab().toImage();
    // White under 55 % of 0x04141A.
    const QColor white = shown.pixelColor(20, 780);
    // Red comes to 114.75 + 2.2, about 117, and blue to 114.75 + 14.3, about 129.
    EXPECT_NEAR(white.red(), 0.45 * 255 + 0.55 * 0x04, 3);
    EXPECT_NEAR(white.blue(), 0.45 * 255 + 0.55 * 0x1A, 3);
    // The square's edge: between its dark inside and the light outside.
    const int edge = shown.pixelColor(100, 400).red();
    // Column 100 is the first black one, and (200, 400) is the middle of the square. Without a
    // blur both would be equally dark and this would fail; the next check would fail if the edge
    // were as light as the surroundings.
    EXPECT_GT(edge, shown.pixelColor(200, 400).red() + 20);
    EXPECT_LT(edge, white.red() - 20);

    screen->update({ std::nullopt, RecordingSettings(), std::nullopt, std::nullopt });
    // The same pixel after the picture is taken away: only the scrim's share over black is left,
    // about 2, 11 and 14.
    const QColor black = screen->grab().toImage().pixelColor(20, 780);
    EXPECT_NEAR(black.red(), 0.55 * 0x04, 1);
    EXPECT_NEAR(black.green(), 0.55 * 0x14, 1);
    EXPECT_NEAR(black.blue(), 0.55 * 0x1A, 1);
}

TEST_F(QuickOverlayTest, OptionsShowTheSettingsAndReportCopiesWithOneFieldChanged)
{
    // 720 is not among the heights the menu offers below, so this also shows that the button
    // labels a value its menu lacks.
    const RecordingSettings settings = RecordingSettings().copyWith({ .outputHeight = 720 });
    open({ std::nullopt, settings, std::nullopt, std::nullopt });
    auto *resolution = control<QuickMenu>(QStringLiteral("resolution"));
    auto *fps = control<QuickMenu>(QStringLiteral("fps"));
    auto *systemAudio = control<QuickToggle>(QStringLiteral("systemAudio"));
    auto *microphone = control<QuickToggle>(QStringLiteral("microphone"));
    ASSERT_TRUE(resolution && fps && systemAudio && microphone);
    EXPECT_EQ(resolution->label(), QStringLiteral("720p"));
    EXPECT_EQ(resolution->toolTip(), QStringLiteral("Resolution"));
    EXPECT_EQ(fps->label(), QStringLiteral("30 fps"));
    EXPECT_EQ(fps->toolTip(), QStringLiteral("Frame rate"));
    EXPECT_EQ(systemAudio->caption(), QStringLiteral("Computer audio: on"));
    EXPECT_EQ(microphone->caption(), QStringLiteral("Microphone: off"));

    resolution->click();
    OptionMenu *menu = openMenu(resolution);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->labels(), (QStringList { "Original", "1080p", "1440p", "4K (2160p)",
                                             "8K (4320p)" }));
    EXPECT_EQ(menu->height(), 5 * 48 + 12);
    // The index counts from 0, so 3 is "4K (2160p)", reported below as 2160.
    menu->choose(3);
    fps->click();
    menu = openMenu(fps);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->labels(), (QStringList { "24 fps", "30 fps", "60 fps", "120 fps" }));
    menu->close(); // dismissed: nothing changes
    QCoreApplication::processEvents();
    systemAudio->click();
    microphone->click();

    // One report from the resolution menu and one from each toggle; the dismissed frame rate menu
    // adds none.
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0].outputHeight(), 2160);
    // Every report is compared with the settings given to `open`, not with the report before it.
    // The screen has not been updated in between, so `reported[1]` still carries the height of
    // 720.
    EXPECT_EQ(changedKeys(settings, reported[0]), QStringList { "outputHeight" });
    EXPECT_FALSE(reported[1].systemAudio());
    EXPECT_EQ(changedKeys(settings, reported[1]), QStringList { "systemAudio" });
    EXPECT_TRUE(reported[2].microphone());
    EXPECT_EQ(changedKeys(settings, reported[2]), QStringList { "microphone" });

    // Nothing changes until the owner hands the new value back.
    EXPECT_EQ(resolution->label(), QStringLiteral("720p"));
    screen->update({ std::nullopt, reported[2], std::nullopt, std::nullopt });
    EXPECT_EQ(microphone->caption(), QStringLiteral("Microphone: on"));
}

struct PlacementCase
{
    const char *name;
    QRectF selection;
    QPointF expected;
};

TEST(RecordSetupBarPlacement, BelowAboveOrInsideTheSelectionAndInsideTheWindow)
{
    const QSizeF screen(1280, 800);
    // The bar is 476 x 52, with a gap of 10 to the selection and a margin of 8 to the window. In
    // "above", 740 + 10 + 52 + 8 = 810 exceeds 800, so the top is 200 - 62 = 138. In "inside",
    // above would give 50 - 62 = -12, so the bar lies 64 above the selection's bottom. At the left
    // edge, centring gives 50 - 238 = -188, which is raised to 8; at the right, 1240 - 238 = 1002
    // is lowered to 796.
    const std::vector<PlacementCase> cases {
        { "below, centred", QRectF(400, 200, 480, 300), QPointF(640 - 238, 510) },
        // 700 + 10 + 52 + 8 = 770 fits; 760 does not.
        { "last fit below", QRectF(400, 200, 480, 500), QPointF(402, 710) },
        { "above", QRectF(400, 200, 480, 540), QPointF(402, 138) },
        { "inside", QRectF(0, 50, 1280, 740), QPointF(402, 790 - 64) },
        { "left edge", QRectF(0, 100, 100, 100), QPointF(8, 210) },
        { "right edge", QRectF(1200, 100, 80, 100), QPointF(1280 - 476 - 8, 210) },
    };
    for (const PlacementCase &c : cases)
        EXPECT_EQ(RecordSetupBar::position(c.selection, screen), c.expected) << c.name;
    // A window narrower than the bar keeps it 8 pixels from the left.
    EXPECT_EQ(RecordSetupBar::position(QRectF(0, 0, 300, 100), QSizeF(400, 800)).x(), 8);
}

TEST(RecordSetupBarInEditor, ShowsUnderTheAreaAndReportsItsChoices)
{
    std::vector<QRectF> recorded;
    std::vector<RecordingSettings> reported;
    int closes = 0;
    QImage picture(kMonitor, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const RecordingSettings settings;
    // Setting `recordArea` is what makes the editor offer the set-up bar. The callbacks hold
    // references to the locals above, which therefore have to outlive the screen.
    QuickclipCaptureScreen screen(
        { picture, settings },
        { .close = [&] { ++closes; },
          .recordArea = [&](const QRectF &area) { recorded.push_back(area); },
          .recordingSettingsChanged = [&](const RecordingSettings &s) { reported.push_back(s); },
          .copy = {},
          .save = {},
          .upload = {} });
    screen.resize(kMonitor);
    screen.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.recordSetupBar(), nullptr);
    QTest::mousePress(&screen, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(&screen, QPoint(500, 400));
    QTest::mouseRelease(&screen, Qt::LeftButton, {}, QPoint(700, 600));
    RecordSetupBar *bar = screen.recordSetupBar();
    ASSERT_NE(bar, nullptr);
    const QRectF area = *screen.selection();
    // For an area from (300, 200) to (700, 600) the bar is centred at x 500 - 238 = 262 and sits
    // at y 610.
    EXPECT_EQ(bar->geometry(), QRect(RecordSetupBar::position(area, QSizeF(kMonitor)).toPoint(),
                                     QSize(476, 52)));

    auto *systemAudio = bar->findChild<SetupToggle *>(QStringLiteral("systemAudio"));
    auto *microphone = bar->findChild<SetupToggle *>(QStringLiteral("microphone"));
    auto *fps = bar->findChild<QuickMenu *>(QStringLiteral("fps"));
    ASSERT_TRUE(systemAudio && microphone && fps);
    EXPECT_TRUE(systemAudio->isChecked());
    EXPECT_EQ(systemAudio->toolTip(), QStringLiteral("Computer audio: on"));
    EXPECT_EQ(microphone->toolTip(), QStringLiteral("Microphone: off"));
    EXPECT_EQ(fps->toolTip(), QStringLiteral("Frames per second"));
    EXPECT_EQ(bar->findChild<QuickMenu *>(QStringLiteral("resolution"))->label(),
              QStringLiteral("Original"));
    systemAudio->click();
    // The bar shows the settings it is given, not its own idea of them.
    EXPECT_TRUE(systemAudio->isChecked());
    fps->click();
    openMenu(fps)->choose(2);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(changedKeys(settings, reported[0]), QStringList { "systemAudio" });
    EXPECT_EQ(reported[1].fps(), 60);
    // The earlier audio change is absent here, because the bar has not yet been given
    // `reported[0]` back.
    EXPECT_EQ(changedKeys(settings, reported[1]), QStringList { "fps" });

    // `systemAudio` is read again afterwards, so the update has to keep the bar's widgets alive.
    screen.update({ picture, reported[0] });
    EXPECT_FALSE(systemAudio->isChecked());
    EXPECT_EQ(systemAudio->toolTip(), QStringLiteral("Computer audio: off"));

    // The area moved near the bottom: the bar goes above it.
    screen.moveSelection(QPointF(0, 190));
    // The area now ends at 790, leaving no room below, so the bar's top is 10 + 52 above the
    // area's. Had the drag ended at its last move, (500, 400), the area would end at 590 and the
    // bar would stay below.
    EXPECT_EQ(bar->y(), int(screen.selection()->top()) - 62);

    bar->findChild<QAbstractButton *>(QStringLiteral("record"))->click();
    ASSERT_EQ(recorded.size(), 1u);
    // The area recorded is the moved one, not the one the bar was first shown for.
    EXPECT_EQ(recorded.front(), *screen.selection());
    bar->findChild<QAbstractButton *>(QStringLiteral("cancel"))->click();
    // A count of 1 after both clicks means that recording did not itself ask to close.
    EXPECT_EQ(closes, 1);
}

} // namespace
