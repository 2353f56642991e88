// Save on a Wayland desktop, as a user does it: the editor's Save, the save dialog answered from
// the keyboard, the PNG on disk; and a folder the picture cannot be written to.
#include "tests/e2e/support/notification_server.h"
#include "tests/e2e/support/wait.h"
#include "tests/e2e/wayland/wayland_desktop.h"
#include "tests/e2e/wayland/wayland_program.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pictarra;
using namespace pictarra::e2e;
using namespace std::chrono_literals;

namespace {

class WaylandSave : public WaylandProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        ASSERT_TRUE(notifications.isRegistered());
        // A picture of its own: an earlier test may have left another up.
        ASSERT_TRUE(setBackground(kOutput, noisePicture(outputRect(kOutput).size(), 23)));
        frozen = grimOutput(kOutput);
        ASSERT_NO_FATAL_FAILURE(start());
    }

    const QRect region { 230, 140, 501, 333 };
    QTemporaryDir files;
    NotificationServer notifications;
    QImage frozen;
};

} // namespace

TEST_F(WaylandSave, SaveWritesTheRegionsPixelsWhereTheDialogWasAnswered)
{
    ASSERT_NO_FATAL_FAILURE(captureRegion(frozen, region));
    ASSERT_TRUE(pointerClick(barButton(region, app::ToolbarEntry::save)));
    const QString path = files.filePath(QStringLiteral("my-shot.png"));
    ASSERT_TRUE(answerSaveDialog(path));

    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); })) << "nothing written";
    ASSERT_TRUE(waitUntilCoverCloses()) << "the editor did not close after Save";
    EXPECT_TRUE(dialogs().empty()) << describe(dialogs());
    // The editor has gone with its message: the desktop tells it instead.
    ASSERT_TRUE(waitUntil([&] { return !notifications.received.empty(); })) << "no message";
    EXPECT_EQ(notifications.received.front().summary, QStringLiteral("Saved to ") + path);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage saved = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(saved, frozen.copy(region));
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files),
              QStringList { QStringLiteral("my-shot.png") });
    EXPECT_TRUE(app->isRunning());
    EXPECT_EQ(app->errorOutput().toStdString(), "");
}

// The desktop user has no capabilities: a folder without write permission is one for the program.
TEST_F(WaylandSave, SaveIntoAFolderThatCannotBeWrittenKeepsTheEditorWithTheReason)
{
    const QString folder = files.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_NO_FATAL_FAILURE(captureRegion(frozen, region));
    // Where the message shows: the bottom middle of the editor.
    const QRect output = outputRect(kOutput);
    const QRect bottom(output.width() / 2 - 400, output.height() - 140, 800, 140);
    const QImage before = grimOutput(kOutput).copy(bottom);

    ASSERT_TRUE(pointerClick(barButton(region, app::ToolbarEntry::save)));
    ASSERT_TRUE(answerSaveDialog(folder + QStringLiteral("/shot.png")));
    ASSERT_TRUE(waitUntil([] { return dialogs().empty(); })) << describe(dialogs());
    EXPECT_TRUE(waitUntil([&] { return grimOutput(kOutput).copy(bottom) != before; }))
        << "no message";
    EXPECT_TRUE(staysTrue(
        [] {
            const auto editor = swayWindow("pictarra", "Pictarra");
            return editor && editor->fullScreen && editor->visible;
        },
        1000ms))
        << "the editor closed after a failed save";
    EXPECT_TRUE(notifications.received.empty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList {});
    // The keyboard is the editor's again once the dialog has gone: Esc closes it.
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(waitUntilCoverCloses());
    EXPECT_TRUE(app->isRunning());
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}
