// The capture editor's Copy, Save and Upload link in-process, on the real X clipboard (read back
// by xclip), a real HTTP server on 127.0.0.1, real files and a notification server on the
// desktop's session bus; only the save dialog is a stand-in.
#include "app/screens/capture/capture_outputs.h"
#include "app/screens/capture/final_image.h"
#include "app/screens/capture/quickclip_capture_screen.h"
#include "app/services/clipboard_service.h"
#include "app/services/desktop_notifier.h"
#include "app/services/png_encoder.h"
#include "app/services/save_service.h"
#include "app/services/upload_service.h"
#include "plugins/clipboard/qt_clipboard.h"
#include "tests/e2e/support/notification_server.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/support/x_display.h"
#include "tests/support/local_http_server.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace pictarra::app;
using pictarra::e2e::NotificationServer;
using pictarra::e2e::staysTrue;
using pictarra::e2e::waitUntil;
using pictarra::testing::HttpAnswer;
using pictarra::testing::LocalHttpServer;

namespace {

// Runs copy, save and upload on a real editor widget and checks what reaches the clipboard, the
// disk, the HTTP server and the notification server. The fixture's open() builds the editor with a
// known selection and drawing and attaches a CaptureOutputs to it; a test then starts an action
// and waits for one of two signs of its end, a counted close or a message in the snack bar. The
// server, the dialog's answer and the received notifications live as long as the fixture, so they
// carry over when a test calls open() again, while the editor and the close count start afresh.
// Helpers that call ASSERT macros return only from themselves, which is why tests wrap open() in
// ASSERT_NO_FATAL_FAILURE.
constexpr QSize kWindow(400, 300);
// In window coordinates. At the picture's 150 % this is 300 by 150 pixels starting at (60, 45),
// the numbers the pixel checks below use.
constexpr QRect kRegion(40, 30, 200, 100);

// The colour depends on the position, so a crop that is shifted or scaled wrongly does not compare
// equal. Pixel (10, 20), for example, is (70, 100, 90).
QImage patternImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
    return image;
}

// Reads through a separate process, as another program would paste. This process owns the
// selection and has to answer xclip's request, so the wait must keep events running; blocking on
// the process instead would leave both sides waiting. The markers returned on failure are neither
// a PNG nor a link, so a check for the expected content fails on them.
QByteArray readClipboard(const QString &target)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("xclip")),
                  { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                    target, QStringLiteral("-o") });
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; })) {
        process.kill();
        process.waitForFinished(1000);
        return "<no answer>";
    }
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray("<failed>");
}

// The save dialog answers with a path chosen in advance, or as cancelled.
class ChosenPath : public pictarra::plugins::FileSelector
{
public:
    // Empty means cancelled. The value stays for later saves until a test changes it.
    std::optional<QString> answer;
    QStringList suggested;

    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName) override
    {
        suggested << suggestedName;
        co_return answer;
    }
    // Part of the interface; it answers as a cancelled dialog does.
    QCoro::Task<std::optional<QString>> pickFolder(std::optional<QString>) override
    {
        co_return std::nullopt;
    }
};

// A clipboard that refuses every write, as X does when another program claimed it later.
class RefusingClipboard : public pictarra::plugins::Clipboard
{
public:
    void writePng(const QByteArray &) override
    {
        // The text matters: the tests expect it word for word at the end of the editor's message.
        throw std::runtime_error("another program took the clipboard in the meantime");
    }
    // Goes through writePng so that text and pictures are refused with the same reason.
    void writeText(const QString &) override { writePng({}); }
};

// Root ignores permission bits; without these capabilities (on this thread only) a read-only
// folder is read-only for us too.
class WithoutPermissionOverride
{
public:
    // Saves the thread's capability sets, then clears three bits in the effective set only. The
    // permitted set keeps them, which is what allows the destructor to raise them again.
    WithoutPermissionOverride()
    {
        syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
        // The sets are split into 32-bit words: cap / 32 picks the word and cap % 32 the bit, so
        // CAP_DAC_OVERRIDE, number 1, is bit 1 of word 0.
        for (int cap : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        syscall(SYS_capset, &m_header, reduced);
    }
    ~WithoutPermissionOverride() { syscall(SYS_capset, &m_header, m_saved); }

private:
    // Process id 0 means the calling thread, so the object must be destroyed on the thread that
    // made it. Version 3 of the interface uses two data elements, hence the arrays of two.
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
};

class OutputActions : public ::testing::Test
{
protected:
    // The surroundings are checked before the editor is built, so a missing server or bus is
    // reported as such; after a fatal failure here googletest skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(notifications.isRegistered()) << "no session bus, or its name is taken";
        open();
    }

    // A fresh editor over the pattern at 150 %, a region selected and a rectangle drawn on it.
    void open(pictarra::plugins::Clipboard *clipboardPlugin = nullptr)
    {
        // The old outputs hold plain pointers to the screen and the clipboard service, so they go
        // first, before either is replaced.
        outputs.reset();
        screen.reset();
        clipboard =
            std::make_unique<ClipboardService>(clipboardPlugin ? clipboardPlugin : &qtClipboard);
        // 600 by 450 pixels behind a window of 400 by 300.
        picture = patternImage(kWindow * 3 / 2);
        QuickclipCaptureScreen::Actions actions;
        // Leaving through the editor itself only hides it. The close count below belongs to
        // CaptureOutputs, so a test can tell the two ways apart.
        actions.close = [this] { screen->hide(); };
        screen = std::make_unique<QuickclipCaptureScreen>(
            QuickclipCaptureScreen::Inputs { picture, RecordingSettings() }, std::move(actions));
        screen->resize(kWindow);
        screen->show();
        ASSERT_TRUE(waitUntil([&] { return screen->isVisible(); }));
        const QPointF from = kRegion.topLeft();
        // Added up from the size because QRect::bottomRight() is one pixel short: it would give
        // (239, 129) instead of (240, 130).
        const QPointF to = from + QPointF(kRegion.width(), kRegion.height());
        mouse(QEvent::MouseButtonPress, from);
        // Moves in steps of (50, 25), from (90, 55) to the corner at (240, 130).
        for (int step = 1; step <= 4; ++step)
            mouse(QEvent::MouseMove, from + (to - from) * step / 4);
        mouse(QEvent::MouseButtonRelease, to);
        ASSERT_EQ(screen->selection(), QRectF(kRegion));

        AnnotationSession &session = screen->annotationSession();
        session.pickShape(ShapeKind::rectangle, ShapeFill::solid);
        // Window coordinates again. In the delivered picture the rectangle covers about (30, 30)
        // to (90, 75), so the right half stays free of it.
        session.dragStart(QPointF(60, 50));
        session.dragUpdate(QPointF(100, 80));
        session.dragEnd();
        ASSERT_EQ(session.annotations().size(), 1u);

        // Counts closes of this editor only; waits for closes > 0 rely on the reset.
        closes = 0;
        outputs = std::make_shared<CaptureOutputs>(
            OutputServices { clipboard.get(), &save, &upload, &notifier },
            [this] {
                ++closes;
                screen->hide();
            },
            300ms);
        outputs->attach(screen.get());
    }

    // Follows Qt's convention that a move names no button of its own and that buttons() holds the
    // state after the event, so a release reports none. sendEvent delivers at once, so the effect
    // can be checked on the next line.
    void mouse(QEvent::Type type, QPointF position)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, position, screen->mapToGlobal(position), button, buttons, {});
        QCoreApplication::sendEvent(screen.get(), &event);
    }

    // Lets the event loop run for a while, for "nothing more happens" checks.
    static void pause(std::chrono::milliseconds duration)
    {
        staysTrue([] { return true; }, duration);
    }

    // What the editor would deliver now.
    QImage expectedPicture() { return composeFinal(*finalImageSource(*screen)); }

    // Empty both when there is no snack bar and when it has no message.
    QString snack() const
    {
        return outputs->snackBar() ? outputs->snackBar()->message() : QString();
    }

    // True for success and failure alike. Waiting on it lets a wrong outcome fail at the following
    // check with its message instead of running into the time limit.
    bool finished() { return closes > 0 || !snack().isEmpty(); }

    // What the user had on the clipboard before: a screenshot taken with another capture.
    QByteArray copyAnotherScreenshot()
    {
        // Its size and single colour differ from the editor's 300 by 150 picture, so the two
        // cannot be mistaken for each other.
        QImage other(120, 80, QImage::Format_RGB32);
        other.fill(qRgb(12, 200, 90));
        const QByteArray png = encodePng(other);
        clipboard->copyPng(png);
        return png;
    }

    QStringList notified() const
    {
        QStringList summaries;
        for (const auto &notification : notifications.received)
            summaries << notification.summary;
        return summaries;
    }

    // The declaration order matters. The save service takes the dialog and the upload service the
    // server's address, so those come first; members are destroyed in reverse, so the outputs go
    // before the screen and both before the services they use.
    QTemporaryDir dir;
    LocalHttpServer server;
    NotificationServer notifications;
    DesktopNotifier notifier;
    pictarra::plugins::QtClipboard qtClipboard;
    std::unique_ptr<ClipboardService> clipboard;
    ChosenPath dialog;
    SaveService save { dialog };
    UploadService upload { { server.url(QStringLiteral("/user/api.php")), 2s } };
    QImage picture;
    std::unique_ptr<QuickclipCaptureScreen> screen;
    std::shared_ptr<CaptureOutputs> outputs;
    int closes = 0;
};

} // namespace

TEST_F(OutputActions, CopyPutsThePictureOnTheClipboardSaysSoAndCloses)
{
    outputs->copy();
    ASSERT_TRUE(waitUntil([&] { return closes > 0; }));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(snack(), QStringLiteral("Copied to clipboard"));

    const QImage copied = QImage::fromData(readClipboard(QStringLiteral("image/png")), "PNG");
    ASSERT_EQ(copied.size(), QSize(300, 150)) << "the region at the picture's 150 %";
    // QImage's comparison also looks at the format, and a decoded PNG may come back in another
    // one, so both sides are brought to RGB32.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
              expectedPicture().convertToFormat(QImage::Format_RGB32));
    // Away from the rectangle the picture is the frozen pixels themselves.
    EXPECT_EQ(copied.copy(150, 0, 150, 150).convertToFormat(QImage::Format_RGB32),
              picture.copy(60 + 150, 45, 150, 150));
    // Pixel (60, 50) of the copy is (120, 95) in the full picture and lies inside the drawn
    // rectangle.
    EXPECT_NE(copied.pixel(60, 50), picture.pixel(60 + 60, 45 + 50)) << "no rectangle";
}

TEST_F(OutputActions, ARefusedClipboardKeepsTheEditorOpenWithTheReason)
{
    RefusingClipboard refusing;
    ASSERT_NO_FATAL_FAILURE(open(&refusing));
    outputs->copy();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    EXPECT_EQ(snack(),
              QStringLiteral("Couldn't copy: another program took the clipboard in the meantime"));
    // A wrong close could follow the message a little later, so the check does not come straight
    // after it.
    pause(150ms);
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(screen->isHidden());
}

TEST_F(OutputActions, WithoutAClipboardCopySaysItIsNotSupportedAndCloses)
{
    clipboard = std::make_unique<ClipboardService>(nullptr);
    // The outputs from open() still point to the service just replaced, so they are built anew.
    // This close callback only counts and leaves the editor visible.
    outputs = std::make_shared<CaptureOutputs>(
        OutputServices { clipboard.get(), &save, &upload, &notifier }, [this] { ++closes; }, 300ms);
    outputs->attach(screen.get());
    outputs->copy();
    ASSERT_TRUE(waitUntil([&] { return closes > 0; }));
    EXPECT_EQ(snack(), QStringLiteral("Clipboard copy is not supported here"));
}

TEST_F(OutputActions, SaveWritesThePictureWhereTheUserChoseOrNothingWhenCancelled)
{
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    dialog.answer = path;
    // Taken before the save: the number in the suggested name must be a time in milliseconds no
    // earlier than this.
    const qint64 from = QDateTime::currentMSecsSinceEpoch();
    outputs->save();
    ASSERT_TRUE(waitUntil([&] { return closes > 0; }));
    EXPECT_EQ(snack(), QStringLiteral("Saved to ") + path);
    ASSERT_EQ(dialog.suggested.size(), 1);
    static const QRegularExpression name(QStringLiteral(R"(^pictarra_(\d+)\.png$)"));
    const auto match = name.match(dialog.suggested.front());
    ASSERT_TRUE(match.hasMatch()) << dialog.suggested.front().toStdString();
    EXPECT_GE(match.captured(1).toLongLong(), from);
    const QImage saved(path);
    ASSERT_EQ(saved.size(), QSize(300, 150));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
              expectedPicture().convertToFormat(QImage::Format_RGB32));

    // Cancelled: no file, no message, and the capture still closes.
    ASSERT_NO_FATAL_FAILURE(open());
    // The dialog is not reset by open(), so the path of the first save has to be removed here.
    dialog.answer.reset();
    outputs->save();
    ASSERT_TRUE(waitUntil([&] { return closes > 0; }));
    EXPECT_EQ(snack(), QString());
    // The first save's file is still the only one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("shot.png") });
}

TEST_F(OutputActions, SaveIntoAReadOnlyFolderKeepsTheEditorOpenAndTheOldFile)
{
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/old.png");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the user's old picture");
    }
    // The mode is set on the folder, not on old.png, so creating, renaming and removing entries is
    // what gets denied. A save that wrote into the old file in place would succeed and fail this
    // test.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    dialog.answer = target;
    {
        // Stays in force through the wait, as the save may still be running when save() returns.
        WithoutPermissionOverride asUser;
        outputs->save();
        ASSERT_TRUE(waitUntil([&] { return finished(); }));
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);

    EXPECT_TRUE(snack().startsWith(QStringLiteral("Couldn't save: "))) << snack().toStdString();
    // Without its first letter the text matches whether or not it is capitalised.
    EXPECT_TRUE(snack().contains(QLatin1String("ermission denied"))) << snack().toStdString();
    pause(150ms);
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(screen->isHidden());
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "the user's old picture");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { QStringLiteral("old.png") });
}

TEST_F(OutputActions, UploadPutsThePictureThenTheLinkOnTheClipboardAndSpinsMeanwhile)
{
    // The spaces and the line break around the link must be gone from both the message and the
    // clipboard.
    server.setAnswer({ 200, "OK", {}, "  https://files.example.test/a1b2c3.png\n" });
    outputs->upload();
    // Checked before any waiting: the busy state is set by the time upload() returns.
    EXPECT_TRUE(screen->uploading());
    ASSERT_TRUE(waitUntil([&] { return closes > 0; }));
    EXPECT_EQ(snack(), QStringLiteral("Link copied: https://files.example.test/a1b2c3.png"));
    EXPECT_FALSE(screen->uploading());
    EXPECT_EQ(readClipboard(QStringLiteral("UTF8_STRING")),
              "https://files.example.test/a1b2c3.png");

    // The host got the picture the editor shows, in the form it expects.
    ASSERT_EQ(server.requests.size(), 1u);
    const QByteArray body = server.requests.front().body;
    EXPECT_TRUE(body.contains(R"(Content-Disposition: form-data; name="reqtype")"))
        << body.left(300).data();
    EXPECT_TRUE(body.contains("fileupload"));
    // The picture starts at the PNG signature inside the form data. The form's closing boundary is
    // passed along too, but decoding ends at the PNG's own end marker.
    const qsizetype start = body.indexOf("\x89PNG");
    ASSERT_GE(start, 0);
    const QImage sent = QImage::fromData(body.mid(start), "PNG");
    EXPECT_EQ(sent.convertToFormat(QImage::Format_RGB32),
              expectedPicture().convertToFormat(QImage::Format_RGB32));
}

TEST_F(OutputActions, UploadFailuresKeepTheEditorOpenWithTheMessageForAnotherTry)
{
    struct Case
    {
        const char *name;
        HttpAnswer answer;
        LocalHttpServer::Behaviour behaviour;
        const char *message;
    };
    // A status of 200 is not enough, the answer must also be a single link. The server's text is
    // shown as it came, so the line break of the 500 case is part of the expected message, and the
    // 2 s of the stall is the limit given to the upload service.
    const Case cases[] = {
        { "not a link",
          { 200, "OK", {}, "error" },
          LocalHttpServer::Behaviour::answer,
          "Upload failed: Exception: Upload failed (200): error" },
        { "server error",
          { 500, "Internal Server Error", {}, "Internal Server Error\n" },
          LocalHttpServer::Behaviour::answer,
          "Upload failed: Exception: Upload failed (500): Internal Server Error\n" },
        { "several lines",
          { 200, "OK", {}, "https://files.example.test/a.png\nhttps://files.example.test/b.png" },
          LocalHttpServer::Behaviour::answer,
          "Upload failed: Exception: Upload failed (200): the answer has more than one line" },
        { "stall",
          {},
          LocalHttpServer::Behaviour::stall,
          "Upload failed: Timed out: no data moved for 2 s" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case, so that neither the message nor the count of an earlier one
        // ends the wait.
        ASSERT_NO_FATAL_FAILURE(open());
        const QByteArray before = copyAnotherScreenshot();
        server.setAnswer(c.answer, c.behaviour);
        outputs->upload();
        ASSERT_TRUE(waitUntil([&] { return finished(); }));
        EXPECT_EQ(snack(), QString::fromUtf8(c.message));
        EXPECT_FALSE(screen->uploading());
        // 400 ms is longer than the 300 ms handed to CaptureOutputs, so a delayed close would be
        // seen.
        EXPECT_TRUE(staysTrue([&] { return closes == 0 && !screen->isHidden(); }, 400ms))
            << "the editor closed over the failure";
        // Nothing the user might paste as if it were the link.
        EXPECT_EQ(readClipboard(QStringLiteral("image/png")), before);
    }

    // The same editor tries again, and this time the host answers.
    server.setAnswer({ 200, "OK", {}, "https://files.example.test/retry.png" });
    // The last case left its editor open with closes at 0, so the wait below can only end through
    // this upload.
    outputs->upload();
    ASSERT_TRUE(waitUntil([&] { return closes > 0; }));
    EXPECT_EQ(readClipboard(QStringLiteral("UTF8_STRING")), "https://files.example.test/retry.png");

    // Nobody listening.
    QUrl refused;
    {
        // Gives an address that was just in use and has no listener once the block ends, so the
        // connection is refused at once instead of timing out.
        LocalHttpServer closed;
        refused = closed.url(QStringLiteral("/user/api.php"));
    }
    UploadService nowhere({ refused, 2s });
    ASSERT_NO_FATAL_FAILURE(open());
    outputs = std::make_shared<CaptureOutputs>(
        OutputServices { clipboard.get(), &save, &nowhere, &notifier }, [this] { ++closes; },
        300ms);
    outputs->attach(screen.get());
    outputs->upload();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    EXPECT_EQ(snack(), QStringLiteral("Upload failed: Connection refused"));
    EXPECT_TRUE(staysTrue([&] { return closes == 0; }, 400ms));
}

TEST_F(OutputActions, AnUploadedLinkTheClipboardRefusedIsShownAndTheEditorStays)
{
    RefusingClipboard refusing;
    ASSERT_NO_FATAL_FAILURE(open(&refusing));
    server.setAnswer({ 200, "OK", {}, "https://files.example.test/kept.png\n" });
    outputs->upload();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    // The upload did succeed, so the message has to carry the link; the user has no other place to
    // get it from.
    EXPECT_EQ(snack(),
              QStringLiteral("Uploaded to https://files.example.test/kept.png, but couldn't copy "
                             "the link: another program took the clipboard in the meantime"));
    EXPECT_TRUE(staysTrue([&] { return closes == 0 && !screen->isHidden(); }, 400ms));
    EXPECT_FALSE(screen->uploading());
}

TEST_F(OutputActions, LeavingDuringAnUploadCancelsItAndTheNewerClipboardSurvives)
{
    struct Case
    {
        const char *name;
        std::function<void()> leave;
        bool copies; // the way out puts this capture's picture on the clipboard itself
    };
    // The editor is hidden, destroyed or overtaken by another action. After the second case screen
    // is null, which the later steps have to allow for.
    const Case cases[] = {
        { "Esc",
          [this] {
              QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
              QCoreApplication::sendEvent(screen.get(), &escape);
              ASSERT_TRUE(screen->isHidden());
          },
          false },
        { "editor gone", [this] { screen.reset(); }, false },
        { "Copy pressed", [this] { outputs->copy(); }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(open());
        // The server's count runs on through the cases, so each one looks for exactly one more.
        const int abandoned = server.abandoned;
        // The link would take about a second to arrive.
        server.setAnswer({ 200, "OK", {}, "https://files.example.test/late.png" },
                         LocalHttpServer::Behaviour::trickle, 30ms);
        outputs->upload();
        ASSERT_TRUE(screen->uploading());
        // Leaving any earlier would test a request that never started, not the cancelling of a
        // running one.
        ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 1; }));
        // Cleared so that the next case can wait for a size of 1 again.
        server.requests.clear();
        c.leave();
        if (c.copies) {
            ASSERT_TRUE(waitUntil([&] { return closes > 0; }));
        }
        // What must survive: the picture Copy delivered, or a screenshot copied after leaving.
        // Only the Copy case may ask for the expected picture, since that needs a living screen.
        const QByteArray newer = c.copies ? encodePng(expectedPicture()) : copyAnotherScreenshot();

        ASSERT_TRUE(waitUntil([&] { return server.abandoned == abandoned + 1; }))
            << "the request went on";
        // Past the time the whole link would have taken.
        pause(1500ms);
        const QImage onClipboard =
            QImage::fromData(readClipboard(QStringLiteral("image/png")), "PNG");
        // Pixels are compared, not bytes, as the expected picture was encoded separately from the
        // copied one.
        EXPECT_EQ(onClipboard.convertToFormat(QImage::Format_RGB32),
                  QImage::fromData(newer, "PNG").convertToFormat(QImage::Format_RGB32));
        EXPECT_NE(readClipboard(QStringLiteral("UTF8_STRING")),
                  "https://files.example.test/late.png");
        // Esc goes through the editor's own close action, which does not count, and a destroyed
        // editor closes nothing, so only Copy gives 1.
        EXPECT_EQ(closes, c.copies ? 1 : 0);
        EXPECT_EQ(notified().filter(QStringLiteral("late.png")), QStringList());
        if (screen) {
            EXPECT_FALSE(screen->uploading());
        }
    }
}

TEST_F(OutputActions, TheFirstActionToFinishClosesAndMessagesWaitTheirTurn)
{
    server.setAnswer({ 500, "Internal Server Error", {}, "busy" });
    // An editor that stays open after closing, so that the later message can be seen.
    outputs = std::make_shared<CaptureOutputs>(
        OutputServices { clipboard.get(), &save, &upload, &notifier }, [this] { ++closes; },
        1500ms);
    outputs->attach(screen.get());
    outputs->upload();
    // Waits for the message, not for finished(), because this failure has to be on display when
    // the copy starts.
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Upload failed: Exception: Upload failed (500): busy"));
    EXPECT_EQ(closes, 0);
    outputs->copy();
    ASSERT_TRUE(waitUntil([&] { return closes > 0; }));
    // The copy's message waits until the first one has gone.
    EXPECT_EQ(snack(), QStringLiteral("Upload failed: Exception: Upload failed (500): busy"));
    EXPECT_EQ(outputs->snackBar()->pending(),
              QStringList { QStringLiteral("Copied to clipboard") });
    ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("Copied to clipboard"); }));
    // A second copy finishes after the capture was closed: it closes nothing.
    outputs->copy();
    // One pending message shows that the second copy has finished while the first copy's message
    // is still up; only then does the close count prove anything.
    ASSERT_TRUE(waitUntil([&] { return outputs->snackBar()->pending().size() == 1; }));
    EXPECT_EQ(closes, 1) << "only the first action closes";
    // Two messages still have to be shown one after the other, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return snack().isEmpty(); }, 8000ms));
    EXPECT_TRUE(outputs->snackBar()->isHidden());
}

TEST_F(OutputActions, DeliveredOutputsAreToldByOneDesktopNotificationEachReplacingTheLast)
{
    outputs->copy();
    ASSERT_TRUE(waitUntil([&] { return notifications.received.size() == 1; }));
    EXPECT_EQ(closes, 1);
    // A copy, since the list grows below and the id is needed afterwards.
    const NotificationServer::Notification first = notifications.received.front();
    EXPECT_EQ(first.appName, QStringLiteral("Pictarra"));
    EXPECT_EQ(first.summary, QStringLiteral("Copied to clipboard"));
    // An id of 0 means that nothing is replaced.
    EXPECT_EQ(first.replacesId, 0u);

    ASSERT_NO_FATAL_FAILURE(open());
    const QString path = dir.filePath(QStringLiteral("told.png"));
    dialog.answer = path;
    outputs->save();
    ASSERT_TRUE(waitUntil([&] { return notifications.received.size() == 2; }));
    EXPECT_EQ(notifications.received[1].summary, QStringLiteral("Saved to ") + path);
    // The notifier belongs to the fixture and outlives each editor, so the chain of replaced ids
    // runs on across captures.
    EXPECT_EQ(notifications.received[1].replacesId, first.id);

    ASSERT_NO_FATAL_FAILURE(open());
    server.setAnswer({ 200, "OK", {}, "https://files.example.test/told.png" });
    outputs->upload();
    ASSERT_TRUE(waitUntil([&] { return notifications.received.size() == 3; }));
    EXPECT_EQ(notifications.received[2].summary,
              QStringLiteral("Link copied: https://files.example.test/told.png"));
    EXPECT_EQ(notifications.received[2].replacesId, notifications.received[1].id);

    // What keeps the editor open is told there, and a cancelled save tells nothing.
    ASSERT_NO_FATAL_FAILURE(open());
    server.setAnswer({ 500, "Internal Server Error", {}, "busy" });
    outputs->upload();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    ASSERT_NO_FATAL_FAILURE(open());
    dialog.answer.reset();
    outputs->save();
    ASSERT_TRUE(waitUntil([&] { return closes > 0; }));
    // Still three after the failed upload and the cancelled save, with time for a late
    // notification to arrive.
    EXPECT_TRUE(staysTrue([&] { return notifications.received.size() == 3; }, 400ms))
        << notified().join(QLatin1Char('|')).toStdString();
}
