// Copy, Save and Upload link of the real program on the test desktop: the shortcut, a region
// dragged out, annotations drawn through the toolbar, the output's button clicked with XTest.
// What was delivered is read back from outside: the clipboard through xclip, the file from disk,
// the upload from a server on 127.0.0.1, what the user is told afterwards from a notification
// server on the desktop's session bus, and what outlives the program from a clipboard manager.
// The snack bar of a failed save is photographed in the light and the dark theme (into the folder
// in PICTARRA_E2E_SHOTS when it is set).
#include "app/controls/toolbar/draw_panel.h"
#include "app/controls/toolbar/panel_button.h"
#include "app/controls/toolbar/toolbar_placement.h"
#include "app/theme/app_fonts.h"
#include "tests/e2e/support/cover_pixels.h"
#include "tests/e2e/support/notification_server.h"
#include "tests/e2e/support/pictarra_app.h"
#include "tests/e2e/support/root_pattern.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"
#include "tests/support/local_http_server.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <chrono>
#include <cmath>

using namespace pictarra::e2e;
using namespace pictarra::app;
using namespace std::chrono_literals;
using pictarra::testing::LocalHttpServer;

namespace {

constexpr QRgb kRed = 0xFFFF1F1F; // the default annotation colour

bool near(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
        std::abs(qGreen(a) - qGreen(b)) <= tolerance && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The fraction of the points on the segment that show `color` in `image`.
double coveredBy(const QImage &image, QPoint from, QPoint to, QRgb color)
{
    int hits = 0;
    const int steps = 40;
    for (int i = 0; i <= steps; ++i)
        hits += near(image.pixel(from + (to - from) * i / steps), color);
    return double(hits) / (steps + 1);
}

QByteArray readClipboard(const QString &target)
{
    QProcess xclip;
    xclip.start(QStandardPaths::findExecutable(QStringLiteral("xclip")),
                { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                  target, QStringLiteral("-o") });
    if (!waitUntil([&] { return xclip.state() == QProcess::NotRunning; })) {
        xclip.kill();
        xclip.waitForFinished(1000);
        return "<no answer>";
    }
    return xclip.exitCode() == 0 ? xclip.readAllStandardOutput() : QByteArray("<failed>");
}

class CaptureOutputsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        ASSERT_TRUE(files.isValid());
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(notifications.isRegistered());
        paintRootPattern(display);
        monitor = QRect(QPoint(0, 0), display.screenSize());
    }

    // The program with its settings in a folder of its own, uploading to the local server.
    void start(const char *theme = "light", QStringList launcher = {})
    {
        const QString folder = config.path() + QStringLiteral("/Norvale/Pictarra");
        QDir().mkpath(folder);
        QFile settings(folder + QStringLiteral("/settings.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QByteArray("{\"themeMode\": \"") + theme + "\"}");
        settings.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        environment.insert(QStringLiteral("PICTARRA_UPLOAD_URL"),
                           server.url(QStringLiteral("/user/api.php")).toString());
        app.reset();
        app = std::make_unique<PictarraApp>(display, environment, std::move(launcher));
        ASSERT_TRUE(app->start());
    }

    // Logical (program) coordinates to the server's pixels.
    QPoint onScreen(QPointF logical) const { return (logical * scale).toPoint(); }
    QRect onScreen(const QRectF &logical) const
    {
        return QRectF(logical.topLeft() * scale, logical.size() * scale).toAlignedRect();
    }

    // Shortcut, then `area` (in pixels) dragged out; keeps the frozen screen.
    void captureRegion(const QRect &area)
    {
        display.movePointer(area.topLeft() - QPoint(20, 20));
        frozen = still(monitor); // the tray may still be painting its icon
        pressCaptureShortcut(display);
        ASSERT_TRUE(
            app->waitForShownWindow([&](const WindowInfo &w) { return w.geometry == monitor; }));
        ASSERT_TRUE(waitForCoverPixels(display, monitor, frozen, {},
                                       QRegion(monitor) - hintArea(monitor.size())));
        region = area;
        placement =
            placeToolbar(QRectF(QPointF(area.topLeft()) / scale, QSizeF(area.size()) / scale),
                         QSizeF(monitor.size()) / scale, ToolbarPanel::none, false);
        drag(area.topLeft(), area.bottomRight() + QPoint(1, 1));
        const QRect toolbar = onScreen(placement.bar.adjusted(-24, -24, 24, 24));
        ASSERT_TRUE(waitForCoverPixels(display, monitor, frozen, untouchedInside(area),
                                       dimmedAround(monitor.size(), area) - toolbar));
    }

    void drag(QPoint from, QPoint to)
    {
        display.movePointer(from);
        display.buttonDown(1);
        for (int step = 1; step <= 12; ++step)
            display.movePointer(from + (to - from) * step / 12);
        display.buttonUp(1);
    }

    void clickAt(QPoint at)
    {
        display.movePointer(at);
        display.click(1);
    }

    QPoint barButton(ToolbarEntry entry) const
    {
        return onScreen(placement.bar.topLeft() + QPointF(24, *toolbarRowTop(entry, false) + 19));
    }

    // Clicks and waits until `area` shows something else.
    ::testing::AssertionResult clickAndWatch(QPoint at, const QRect &area)
    {
        const QImage before = display.grab(area);
        clickAt(at);
        if (waitUntil([&] { return display.grab(area) != before; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "nothing changed after a click at " << at.x() << "," << at.y();
    }

    // Waits until the area stops changing (a panel fading in, a snack bar sliding up).
    QImage still(const QRect &area) { return display.grabStill(area); }

    void shoot(const QString &name, const QImage &picture)
    {
        const QString folder = qEnvironmentVariable("PICTARRA_E2E_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        picture.save(folder + QStringLiteral("/outputs-") + name + QStringLiteral(".png"));
    }

    // A pen stroke and a rectangle outline, both chosen on the toolbar (in pixels).
    void annotate(QPoint strokeFrom, QPoint strokeTo, const QRect &box)
    {
        const QRectF logicalRegion(QPointF(region.topLeft()) / scale,
                                   QSizeF(region.size()) / scale);
        const QRect panel = onScreen(
            *placeToolbar(logicalRegion, QSizeF(monitor.size()) / scale, ToolbarPanel::draw, false)
                 .panel);
        still(onScreen(placement.bar));
        ASSERT_TRUE(clickAndWatch(barButton(ToolbarEntry::draw), panel));
        drag(strokeFrom, strokeTo);
        ASSERT_TRUE(waitUntil(
            [&] { return coveredBy(display.grab(monitor), strokeFrom, strokeTo, kRed) > 0.9; }));

        // The rectangle is the panel's outlined rectangle shape, found by the panel's own layout.
        still(onScreen(placement.bar));
        ASSERT_TRUE(clickAndWatch(barButton(ToolbarEntry::draw), panel));
        still(panel);
        loadAppFonts();
        DrawPanel layout({ AnnotationTool::pen, ShapeKind::rectangle, ShapeFill::none, 4 }, {});
        layout.setAttribute(Qt::WA_DontShowOnScreen);
        layout.show();
        QWidget *rectangle = layout.shapeButton(ShapeKind::rectangle, ShapeFill::none);
        ASSERT_TRUE(rectangle);
        const QPointF inPanel = rectangle->mapTo(&layout, QPointF(rectangle->rect().center()));
        ASSERT_TRUE(clickAndWatch(panel.topLeft() + onScreen(inPanel), panel));
        drag(box.topLeft(), box.bottomRight());
        ASSERT_TRUE(waitUntil([&] {
            const QImage shown = display.grab(monitor);
            return coveredBy(shown, box.topLeft() + QPoint(10, 0), box.topRight() - QPoint(10, 0),
                             kRed) > 0.9;
        }));
    }

    // The capture's own windows besides the cover: the save dialog, its questions.
    std::vector<WindowInfo> dialogs()
    {
        std::vector<WindowInfo> shown = app->shownWindows();
        std::erase_if(shown, [&](const WindowInfo &w) { return w.geometry == monitor; });
        return shown;
    }

    // Types `path` into the save dialog's name field and presses Enter.
    ::testing::AssertionResult answerSaveDialog(const QString &path)
    {
        if (!waitUntil([&] { return dialogs().size() == 1; }))
            return ::testing::AssertionFailure() << "no save dialog";
        const WindowInfo dialog = dialogs().front();
        still(dialog.geometry);
        display.pressKeys({ "Control_L", "a" }); // the suggested name is replaced
        display.typeText(path);
        display.pressKeys({ "Return" });
        return ::testing::AssertionSuccess();
    }

    XDisplay display;
    QTemporaryDir config;
    QTemporaryDir files { QDir::tempPath() + QStringLiteral("/outputs") };
    LocalHttpServer server;
    NotificationServer notifications;
    std::unique_ptr<PictarraApp> app;
    const double scale = programScale();
    QRect monitor;
    QRect region;
    QImage frozen;
    ToolbarPlacement placement;
};

TEST_F(CaptureOutputsTest, CopyPutsTheRegionAndItsAnnotationsOnTheClipboardAsPng)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(captureRegion(QRect(300, 200, 800, 600)));
    const QPoint strokeFrom(340, 260), strokeTo(640, 420);
    const QRect box(QPoint(700, 500), QPoint(1000, 720));
    ASSERT_NO_FATAL_FAILURE(annotate(strokeFrom, strokeTo, box));

    clickAt(barButton(ToolbarEntry::copy));
    ASSERT_TRUE(app->waitUntilHidden()) << "the capture did not close";
    // The editor has gone with its message: the desktop tells it instead.
    ASSERT_TRUE(waitUntil([&] { return notifications.received.size() == 1; }));
    EXPECT_EQ(notifications.received.front().appName, QStringLiteral("Pictarra"));
    EXPECT_EQ(notifications.received.front().summary, QStringLiteral("Copied to clipboard"));
    EXPECT_TRUE(readClipboard(QStringLiteral("TARGETS")).split('\n').contains("image/png"));
    const QImage copied = QImage::fromData(readClipboard(QStringLiteral("image/png")), "PNG")
                              .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(copied.size(), region.size());

    // In the picture's own coordinates: both annotations, and the frozen screen elsewhere.
    const QPoint origin = region.topLeft();
    EXPECT_GT(coveredBy(copied, strokeFrom - origin, strokeTo - origin, kRed), 0.9);
    for (const auto &[from, to] :
         { std::pair { box.topLeft() + QPoint(10, 0), box.topRight() - QPoint(10, 0) },
           std::pair { box.bottomLeft() + QPoint(10, 0), box.bottomRight() - QPoint(10, 0) },
           std::pair { box.topLeft() + QPoint(0, 10), box.bottomLeft() - QPoint(0, 10) },
           std::pair { box.topRight() + QPoint(0, 10), box.bottomRight() - QPoint(0, 10) } })
        EXPECT_GT(coveredBy(copied, from - origin, to - origin, kRed), 0.9)
            << "no rectangle side from " << from.x() << "," << from.y();
    for (const QRect &away :
         { QRect(720, 260, 300, 150), QRect(320, 560, 300, 200), QRect(1020, 220, 70, 560) }) {
        QPoint difference;
        EXPECT_TRUE(
            samePixels(copied.copy(away.translated(-origin)), frozen.copy(away), &difference))
            << "the picture differs from the screen at " << (away.topLeft() + difference).x() << ","
            << (away.topLeft() + difference).y();
    }
}

// At 150 % the picture is the monitor's pixels between the region's edges, exactly: neither
// resampled nor widened. The program hears of the pointer in whole logical pixels (Qt's X11 back
// end rounds), so a drag that starts between them has an edge on the middle of a pixel, and that
// edge is rounded to the next one. A drag to the monitor's last pixel (the pointer goes no
// further) takes in the last column and row.
TEST_F(CaptureOutputsTest, ScaledCopyIsThePhysicalPixelsOfTheRegion)
{
    ASSERT_EQ(scale, 1.5) << "runs in the configuration at 150 %";
    ASSERT_NO_FATAL_FAILURE(start());
    const QPoint last(monitor.width() - 1, monitor.height() - 1);
    struct Case
    {
        QRect dragged; // from its top-left pixel to its bottom-right one
        QRect pixels;
    };
    const Case cases[] = {
        { QRect(600, 300, 900, 600), QRect(600, 300, 900, 600) },
        // 601 is reported as 401 (physical 601.5, rounded to 602); 899 as 599 (898.5, to 899).
        { QRect(QPoint(601, 301), QPoint(1499, 898)), QRect(QPoint(602, 302), QPoint(1499, 898)) },
        { QRect(QPoint(1500, 801), last), QRect(QPoint(1500, 801), last) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dragged.x() << "," << c.dragged.y() << " "
                                          << c.dragged.width() << " x " << c.dragged.height());
        ASSERT_NO_FATAL_FAILURE(captureRegion(c.dragged));
        clickAt(barButton(ToolbarEntry::copy));
        ASSERT_TRUE(app->waitUntilHidden()) << "the capture did not close";
        const QImage copied = QImage::fromData(readClipboard(QStringLiteral("image/png")), "PNG")
                                  .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(copied.size(), c.pixels.size());
        QPoint difference;
        EXPECT_TRUE(samePixels(copied, frozen.copy(c.pixels), &difference))
            << "the picture differs from the screen at " << (c.pixels.topLeft() + difference).x()
            << "," << (c.pixels.topLeft() + difference).y();
    }
}

TEST_F(CaptureOutputsTest, SaveWritesThePngWhereTheDialogWasAnswered)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(captureRegion(QRect(300, 200, 800, 600)));
    clickAt(barButton(ToolbarEntry::save));
    const QString path = files.filePath(QStringLiteral("my-shot.png"));
    ASSERT_TRUE(answerSaveDialog(path));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); }));
    ASSERT_TRUE(app->waitUntilHidden()) << "the capture did not close";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage saved = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(saved.size(), region.size());
    EXPECT_TRUE(samePixels(saved, frozen.copy(region)));
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files),
              QStringList { QStringLiteral("my-shot.png") });
}

// Tests run as root, for whom no folder is read-only: the program runs without the capabilities
// that override file permissions.
TEST_F(CaptureOutputsTest, SaveOverAFileInAReadOnlyFolderKeepsTheEditorAndTheFile)
{
    const QString folder = files.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/old.png");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the user's old picture");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const QStringList withoutOverride { QStringLiteral("setpriv"),
                                        QStringLiteral("--bounding-set=-dac_override,"
                                                       "-dac_read_search,-fowner"),
                                        QStringLiteral("--") };

    double lightShade = -1;
    for (const char *theme : { "light", "dark" }) {
        SCOPED_TRACE(theme);
        ASSERT_NO_FATAL_FAILURE(start(theme, withoutOverride));
        ASSERT_NO_FATAL_FAILURE(captureRegion(QRect(300, 200, 800, 600)));
        // Where the snack bar shows: the bottom middle of the cover.
        const QRect bottom(monitor.center().x() - 400, monitor.bottom() - 140, 800, 140);
        const QImage before = display.grab(bottom);
        clickAt(barButton(ToolbarEntry::save));
        ASSERT_TRUE(answerSaveDialog(target));
        // The name of a file that exists may first be taken up by the completer's list, as for a
        // user: Return once more then accepts it. On a busy machine the question whether to
        // replace the file can come late enough to take that Return as its answer. Either way the
        // program ends up trying to replace the file: "y" answers the question whenever it shows.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!dialogs().empty() && std::chrono::steady_clock::now() < deadline) {
            if (waitUntil([&] { return dialogs().size() == 2; }, 3000ms)) {
                still(dialogs().back().geometry);
                display.pressKeys({ "y" });
                waitUntil([&] { return dialogs().size() != 2; }, 3000ms);
            } else if (dialogs().size() == 1) {
                display.pressKeys({ "Return" });
            }
        }
        ASSERT_TRUE(waitUntil([&] { return dialogs().empty(); }));
        ASSERT_TRUE(waitUntil([&] { return display.grab(bottom) != before; })) << "no message";
        const QImage message = still(bottom);
        shoot(QStringLiteral("save-failed-%1").arg(theme), message);
        shoot(QStringLiteral("save-failed-%1-cover").arg(theme), display.grab(monitor));
        double shade = 0;
        for (int x = 0; x < message.width(); ++x)
            shade += qGray(message.pixel(x, message.height() - 40));
        if (lightShade < 0)
            lightShade = shade;
        else
            EXPECT_NE(shade, lightShade) << "the dark snack bar looks like the light one";

        EXPECT_TRUE(staysTrue([&] { return app->shownWindows().size() == 1; }, 1000ms))
            << "the editor closed after a failed save";
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "the user's old picture");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList { QStringLiteral("old.png") });
        // The keyboard is the cover's again once the dialogs have gone: Esc closes it.
        display.pressKeys({ "Escape" });
        EXPECT_TRUE(app->waitUntilHidden());
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

TEST_F(CaptureOutputsTest, UploadLinkSendsThePictureAndLeavesTheLinkOnTheClipboard)
{
    const QByteArray link = "https://files.example.test/e2e-upload.png";
    server.setAnswer({ 200, "OK", {}, "  " + link + "\n" });
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(captureRegion(QRect(300, 200, 800, 600)));
    clickAt(barButton(ToolbarEntry::upload));
    ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 1; })) << "nothing uploaded";
    ASSERT_TRUE(app->waitUntilHidden()) << "the capture did not close";
    EXPECT_TRUE(waitUntil([&] { return readClipboard(QStringLiteral("UTF8_STRING")) == link; }))
        << readClipboard(QStringLiteral("UTF8_STRING")).toStdString();

    const auto &request = server.requests.front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/user/api.php");
    EXPECT_TRUE(request.headers.value("content-type").startsWith("multipart/form-data; boundary="))
        << request.headers.value("content-type").toStdString();
    const QByteArray &body = request.body;
    EXPECT_TRUE(body.contains("Content-Disposition: form-data; name=\"reqtype\"\r\n\r\n"
                              "fileupload\r\n"))
        << body.left(300).toStdString();
    EXPECT_TRUE(body.contains("Content-Disposition: form-data; name=\"fileToUpload\"; "
                              "filename=\"pictarra_"));
    const qsizetype png = body.indexOf("\x89PNG");
    ASSERT_GE(png, 0);
    const QImage sent =
        QImage::fromData(body.mid(png), "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(sent.size(), region.size());
    EXPECT_TRUE(samePixels(sent, frozen.copy(region)));
}

TEST_F(CaptureOutputsTest, AFailedUploadKeepsTheEditorWithItsMessage)
{
    server.setAnswer({ 503, "Service Unavailable", {}, "try later" });
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(captureRegion(QRect(300, 200, 800, 600)));
    const QRect bottom(monitor.center().x() - 400, monitor.bottom() - 140, 800, 140);
    const QImage before = display.grab(bottom);
    QGuiApplication::clipboard()->setText(QStringLiteral("copied before"));
    clickAt(barButton(ToolbarEntry::upload));
    ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 1; })) << "nothing uploaded";
    ASSERT_TRUE(waitUntil([&] { return display.grab(bottom) != before; })) << "no message";
    shoot(QStringLiteral("upload-failed"), still(bottom));
    EXPECT_TRUE(staysTrue([&] { return app->shownWindows().size() == 1; }, 1500ms))
        << "the editor closed after a failed upload";
    EXPECT_EQ(readClipboard(QStringLiteral("UTF8_STRING")), "copied before");
    EXPECT_TRUE(notifications.received.empty());

    // Another try from the same editor.
    server.setAnswer({ 200, "OK", {}, "https://files.example.test/second-try.png" });
    clickAt(barButton(ToolbarEntry::upload));
    ASSERT_TRUE(app->waitUntilHidden()) << "the capture did not close";
    EXPECT_TRUE(waitUntil([&] {
        return readClipboard(QStringLiteral("UTF8_STRING")) ==
            "https://files.example.test/second-try.png";
    }));
    ASSERT_TRUE(waitUntil([&] { return notifications.received.size() == 1; }));
    EXPECT_EQ(notifications.received.front().summary,
              QStringLiteral("Link copied: https://files.example.test/second-try.png"));
}

TEST_F(CaptureOutputsTest, EscDuringAnUploadCancelsItAndLeavesTheClipboardAlone)
{
    const QByteArray link = "https://files.example.test/too-late.png";
    server.setAnswer({ 200, "OK", {}, link }, LocalHttpServer::Behaviour::trickle, 60ms);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(captureRegion(QRect(300, 200, 800, 600)));
    clickAt(barButton(ToolbarEntry::upload));
    ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 1; })) << "nothing uploaded";
    display.pressKeys({ "Escape" });
    ASSERT_TRUE(app->waitUntilHidden());
    // The user copies something else meanwhile.
    QGuiApplication::clipboard()->setText(QStringLiteral("copied after"));
    ASSERT_TRUE(waitUntil([&] { return server.abandoned == 1; })) << "the upload went on";
    // Past the time the whole link would have taken.
    EXPECT_TRUE(staysTrue(
        [&] { return readClipboard(QStringLiteral("UTF8_STRING")) == "copied after"; }, 3000ms));
    EXPECT_TRUE(notifications.received.empty());
}

} // namespace

// Quitting while the clipboard holds the copied picture hands it to the desktop's clipboard
// manager, so that it can still be pasted once Pictarra is gone.
TEST_F(CaptureOutputsTest, TheCopiedPictureOutlivesTheProgramWithAClipboardManager)
{
    // Xfce's settings daemon holds the desktop's clipboard manager.
    const QString manager = QStandardPaths::findExecutable(QStringLiteral("xfsettingsd"));
    ASSERT_FALSE(manager.isEmpty()) << "xfsettingsd (xfce4-settings) is part of the test desktop";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    ChildProcess clipman(manager, { QStringLiteral("--disable-wm-check") }, environment);
    clipman.captureErrors();
    ASSERT_TRUE(clipman.start()) << clipman.errorString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return display.selectionOwner("CLIPBOARD_MANAGER") != XCB_NONE; },
                          10s))
        << "the clipboard manager did not take CLIPBOARD_MANAGER";

    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(captureRegion(QRect(300, 200, 640, 480)));
    clickAt(barButton(ToolbarEntry::copy));
    ASSERT_TRUE(app->waitUntilHidden()) << "the capture did not close";
    const QByteArray copied = readClipboard(QStringLiteral("image/png"));
    ASSERT_FALSE(QImage::fromData(copied, "PNG").isNull());

    ASSERT_TRUE(app->chooseLastTrayMenuItem());
    EXPECT_EQ(app->process().waitForExit(15s), std::optional<int>(0));
    EXPECT_EQ(readClipboard(QStringLiteral("image/png")), copied)
        << "the picture (" << copied.size() << " bytes) went with the program; the clipboard offers "
        << readClipboard(QStringLiteral("TARGETS")).toStdString() << "; the manager said "
        << clipman.errorOutput().toStdString();
}

// A clipboard manager that takes the hand-over and never answers does not keep Pictarra from
// ending.
TEST_F(CaptureOutputsTest, AClipboardManagerThatNeverAnswersDoesNotHoldUpQuitting)
{
    // This connection owns CLIPBOARD_MANAGER and never reads what arrives for it.
    xcb_connection_t *c = display.connection();
    const xcb_window_t silent = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, silent, display.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, silent, display.atom("CLIPBOARD_MANAGER"), XCB_CURRENT_TIME);
    display.sync();
    ASSERT_EQ(display.selectionOwner("CLIPBOARD_MANAGER"), silent);

    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(captureRegion(QRect(300, 200, 640, 480)));
    clickAt(barButton(ToolbarEntry::copy));
    ASSERT_TRUE(app->waitUntilHidden()) << "the capture did not close";
    ASSERT_TRUE(app->chooseLastTrayMenuItem());
    // Qt gives up on the manager after 5 s; the rest is room for a busy machine.
    EXPECT_EQ(app->process().waitForExit(30s), std::optional<int>(0));
    xcb_destroy_window(c, silent);
    display.sync();
}
