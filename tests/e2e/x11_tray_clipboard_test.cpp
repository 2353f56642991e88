// The tray icon in a real XEmbed tray (trayer) clicked through XTest, and the clipboard read back
// by another program (xclip) while we serve it.
#include "plugins/clipboard/qt_clipboard.h"
#include "plugins/tray/qt_tray.h"
#include "plugins/x11/xcb_util.h"
#include "tests/e2e/support/process.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using pictarra::e2e::waitUntil;
using pictarra::e2e::XDisplay;
using pictarra::plugins::QtClipboard;
using pictarra::plugins::QtTray;
using pictarra::plugins::TrayListener;
using pictarra::plugins::TrayMenuItem;

namespace {

// The callbacks only count and store, so a test can poll these fields from waitUntil while the
// event loop delivers the clicks.
struct TrayEvents final : TrayListener
{
    void onTrayIconMouseDown() override { ++leftDowns; }
    void onTrayIconRightMouseDown() override { ++rightDowns; }
    void onTrayMenuItemClick(const TrayMenuItem &item) override { clicked.push_back(item); }
    int leftDowns = 0;
    int rightDowns = 0;
    std::vector<TrayMenuItem> clicked;
};

// Seven entries that all carry the id -1; the tray hands out the real ids and returns them from
// setContextMenu. The separator sits at index 1 and takes an id too, so "capture" at index 2 ends
// up with id 3.
std::vector<TrayMenuItem> menuItems()
{
    auto item = [](const char *key, const char *label) {
        return TrayMenuItem { -1, QString::fromUtf8(key), QString::fromUtf8(label), false };
    };
    return { item("sign_in", "Sign In…"),
             TrayMenuItem { -1, {}, {}, true },
             item("capture", "Take a screenshot"),
             item("options", "Options…"),
             item("about", "About…"),
             item("help", "Help"),
             item("exit", "Exit") };
}

// Null means that no popup is open, or that the open popup is not a menu, because qobject_cast
// passes null through and rejects other widgets.
QMenu *openMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Runs a program to the end while our event loop keeps serving the clipboard.
QByteArray runToEnd(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The program asks this very process for the selection, so a blocking wait here would leave
    // both sides waiting for each other. A program that fails to start also ends in NotRunning,
    // and the caller then gets an empty result.
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }))
        process.kill();
    // Collects a process that was just killed, for at most a second; one that has already ended
    // makes this return at once.
    process.waitForFinished(1000);
    return process.readAllStandardOutput();
}

class X11Tray : public ::testing::Test
{
protected:
    // A failed ASSERT in here makes gtest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_NE(pictarra::plugins::x11::connection(), nullptr)
            << "needs a QApplication on the xcb platform";
        ASSERT_TRUE(dir.isValid());
        // A plain red square; the tray scales it to its slot.
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        iconPath = dir.filePath(QStringLiteral("tray_icon.png"));
        ASSERT_TRUE(icon.save(iconPath));
        tray.addListener(&events);
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave its menu open, and an open popup would
        // take the next test's clicks.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        // The tray was given a plain pointer, and events is declared after tray, so it is
        // destroyed first. The pointer has to be gone before that.
        tray.removeListener(&events);
    }

    // The icon's place on screen, as the X server has it once the tray has embedded the icon's
    // window (until then Qt reports where the unembedded window would be).
    QPoint iconCentre()
    {
        QRect geometry;
        QRect previous;
        // Counts polls in a row that saw the same place. The first real geometry differs from the
        // empty previous one and gives 0, five equal polls after it give 5, and a move in between
        // starts again from 0.
        int steady = 0;
        // Trays lay their icons out after embedding them: wait until the place holds.
        const bool embedded = waitUntil([&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                // Qt's icon widget is a private class, so it can only be found by name. The
                // attribute is tested before winId(), because winId() would create a native window
                // for a widget that has none.
                if (!widget->inherits("QSystemTrayIconSys") ||
                    !widget->testAttribute(Qt::WA_WState_Created))
                    continue;
                const auto window = xcb_window_t(widget->winId());
                // Embedding reparents the icon's window into the tray, so a parent other than the
                // root window is the sign that it has happened.
                if (display.parent(window) != display.root() && display.isViewable(window)) {
                    geometry = display.geometry(window);
                    steady = geometry == previous ? steady + 1 : 0;
                    previous = geometry;
                    return !geometry.isEmpty() && steady >= 5;
                }
            }
            return false;
        });
        // ASSERT needs a function returning void, so this one records the failure and still
        // returns a point; the calling test goes on.
        EXPECT_TRUE(embedded) << "the tray never embedded the icon";
        return geometry.center();
    }

    QTemporaryDir dir;
    QString iconPath;
    QtTray tray;
    TrayEvents events;
    XDisplay display;
};

} // namespace

TEST_F(X11Tray, ClicksOnTheIconReachListenersAndTheMenuWaitsToBeAsked)
{
    ASSERT_TRUE(tray.isAvailable());
    tray.setIcon(iconPath);
    tray.setToolTip(QStringLiteral("Pictarra"));
    tray.setContextMenu(menuItems());
    const QPoint centre = iconCentre();

    // A synthetic button press lands wherever the pointer is, so the move has to come first.
    // Button 1 is the left one, 3 the right one.
    display.movePointer(centre);
    display.click(1);
    ASSERT_TRUE(waitUntil([&] { return events.leftDowns == 1; }));

    display.click(3);
    ASSERT_TRUE(waitUntil([&] { return events.rightDowns == 1; }));
    // Only the application decides whether a menu opens.
    EXPECT_TRUE(pictarra::e2e::staysTrue([] { return openMenu() == nullptr; },
                                         std::chrono::milliseconds(300)));
    // Still 1 after the right click: that press must not be reported as a left one as well.
    EXPECT_EQ(events.leftDowns, 1);
}

TEST_F(X11Tray, MenuItemsGetIdsAndAClickNamesTheItem)
{
    tray.setIcon(iconPath);
    const std::vector<TrayMenuItem> built = tray.setContextMenu(menuItems());
    ASSERT_EQ(built.size(), 7u);
    std::vector<int> ids;
    for (const TrayMenuItem &item : built)
        ids.push_back(item.id);
    // Ids follow the list order from 1 and the separator uses up number 2. A click is later
    // checked against id 3, so skipping separators would break both checks.
    EXPECT_EQ(ids, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_TRUE(built[1].separator);
    EXPECT_EQ(built[2].key, QStringLiteral("capture"));

    display.movePointer(iconCentre());
    tray.popUpContextMenu();
    QMenu *menu = nullptr;
    // The lambda stores the menu as it polls, and isVisible() is reached only for a non-null one.
    // Past this line menu can be used without another check.
    ASSERT_TRUE(waitUntil([&] { return (menu = openMenu()) && menu->isVisible(); }));
    QStringList labels;
    QAction *capture = nullptr;
    for (QAction *action : menu->actions()) {
        labels << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (action->text() == QStringLiteral("Take a screenshot"))
            capture = action;
    }
    EXPECT_EQ(
        labels,
        (QStringList { QStringLiteral("Sign In…"), QStringLiteral("-"),
                       QStringLiteral("Take a screenshot"), QStringLiteral("Options…"),
                       QStringLiteral("About…"), QStringLiteral("Help"), QStringLiteral("Exit") }));
    ASSERT_NE(capture, nullptr);

    // actionGeometry() is relative to the menu, hence the mapping to global coordinates. The
    // result is used directly as an X position, which matches only at a scale of 1.
    display.movePointer(menu->mapToGlobal(menu->actionGeometry(capture).center()));
    display.click(1);
    ASSERT_TRUE(waitUntil([&] { return events.clicked.size() == 1; }));
    EXPECT_EQ(events.clicked.front().key, QStringLiteral("capture"));
    EXPECT_EQ(events.clicked.front().id, 3);
    EXPECT_TRUE(waitUntil([] { return openMenu() == nullptr; }));
}

TEST(X11Clipboard, AnotherProgramReadsThePngBytesAndTheText)
{
    ASSERT_NE(pictarra::plugins::x11::connection(), nullptr);
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    ASSERT_FALSE(xclip.isEmpty()) << "xclip is part of the test desktop";

    // The factors keep each channel within a byte: the last pixel, x = 36 and y = 10, has red 216,
    // green 200 and blue 219.
    QImage image(37, 11, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 6, y * 20, 255 - x, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));

    QtClipboard clipboard;
    clipboard.writePng(png);
    // Compared byte for byte: what xclip receives must be the PNG as it was handed over, not
    // merely a picture that looks the same.
    EXPECT_EQ(runToEnd(xclip,
                       { QStringLiteral("-selection"), QStringLiteral("clipboard"),
                         QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o") }),
              png);

    // The letter ä takes two bytes in UTF-8 and the check mark three, and Latin-1 has no check
    // mark at all, so a wrong encoding on the way shows up.
    const QString link = QStringLiteral("https://example.invalid/ä/✓");
    clipboard.writeText(link);
    EXPECT_EQ(QString::fromUtf8(runToEnd(xclip,
                                         { QStringLiteral("-selection"),
                                           QStringLiteral("clipboard"), QStringLiteral("-t"),
                                           QStringLiteral("UTF8_STRING"), QStringLiteral("-o") })),
              link);
}

namespace {

// The desktop's tray host, started and stopped by the test on a desktop that has none.
::testing::AssertionResult startTrayHost(std::unique_ptr<pictarra::e2e::ChildProcess> &host,
                                         XDisplay &display)
{
    // The host is handed back through the caller's pointer so that it outlives this function. On a
    // second call the new object replaces the one from the previous round.
    host = std::make_unique<pictarra::e2e::ChildProcess>(
        QStringLiteral("trayer"),
        QStringList { "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
                      "28", "--SetDockType", "true", "--SetPartialStrut", "true" });
    if (!host->start())
        return ::testing::AssertionFailure() << host->errorString().toStdString();
    // A started process is not yet a tray. It becomes one when it owns this selection, whose S0
    // stands for screen 0.
    if (!waitUntil([&] { return display.selectionOwner("_NET_SYSTEM_TRAY_S0") != 0; }))
        return ::testing::AssertionFailure() << "trayer never took the tray selection";
    return ::testing::AssertionSuccess();
}

// Keeps the reports in order, so that a repeated or missing one shows up in the final comparison.
struct Availability final : TrayListener
{
    void onTrayAvailabilityChanged(bool available) override { changes.push_back(available); }
    std::vector<bool> changes;
};

} // namespace

TEST(X11TrayWithoutTrayHost, LooksForATrayOnlyWhileThereIsNone)
{
    XDisplay display;
    // The reverse of what the X11Tray tests need: a tray already present would leave nothing to
    // watch for.
    ASSERT_EQ(display.selectionOwner("_NET_SYSTEM_TRAY_S0"), 0u) << "this desktop has a tray";
    QtTray tray;
    Availability availability;
    tray.addListener(&availability);
    EXPECT_FALSE(tray.isAvailable());
    EXPECT_TRUE(tray.isWatchingForTray());

    std::unique_ptr<pictarra::e2e::ChildProcess> host;
    // The second round shows that the watch which resumed after the loss finds a new tray just as
    // the first one did.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(startTrayHost(host, display));
        EXPECT_TRUE(waitUntil([&] { return !tray.isWatchingForTray(); }))
            << "still looking although a tray is there";
        EXPECT_TRUE(tray.isAvailable());
        // back() on an empty vector is undefined, so the test stops here if nothing was reported.
        ASSERT_FALSE(availability.changes.empty());

        // In the second round the list still ends with the false from the first, so the new report
        // has to be waited for.
        EXPECT_TRUE(waitUntil([&] { return availability.changes.back(); }));

        // Gone again: noticed without looking, and looked for again.
        host->stop();
        EXPECT_TRUE(waitUntil([&] { return tray.isWatchingForTray(); }))
            << "the tray going away went unnoticed";
        EXPECT_TRUE(waitUntil([&] { return !availability.changes.back(); }));
        EXPECT_FALSE(tray.isAvailable());
    }
    // Two rounds give exactly one true and one false each; a change reported twice would make the
    // list longer.
    EXPECT_EQ(availability.changes, (std::vector<bool> { true, false, true, false }));
    // The listener is declared after the tray and is destroyed before it, so it has to be taken
    // out first.
    tray.removeListener(&availability);
}
