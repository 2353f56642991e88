// Save through the real save dialog (Qt's file dialog) and the real file system: the suggested
// name, the written bytes, cancelling, and failures that must leave the old file whole.
#include "app/services/capture_file_name.h"
#include "app/services/save_service.h"
#include "plugins/file_selector/qt_file_selector.h"
#include "tests/support/await_outcome.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using pictarra::app::captureFileName;
using pictarra::app::SaveError;
using pictarra::app::SaveService;
using pictarra::plugins::QtFileSelector;
using pictarra::testing::waitForOutcome;

namespace {

// Root ignores permission bits, and the tests run as root on CI. Without these capabilities a
// read-only folder is read-only for us too.
constexpr int kPermissionOverrides[] = { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER };

// Drops the overrides from this thread's effective set only: they come back afterwards.
class WithoutPermissionOverride
{
public:
    // Version 3 of the capability interface spreads the bits over two 32-bit words, hence the
    // arrays of two. Capability n is bit n % 32 of word n / 32: CAP_FOWNER is 3, so it is bit 3 of
    // word 0. Only the effective set is reduced; the permitted set stays, which is what lets the
    // destructor raise the bits again.
    WithoutPermissionOverride()
    {
        syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
        for (int cap : kPermissionOverrides)
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        syscall(SYS_capset, &m_header, reduced);
    }
    ~WithoutPermissionOverride() { syscall(SYS_capset, &m_header, m_saved); }

private:
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
};

// Runs `work` on a thread of its own that has lost the overrides for good (access() as root
// still consults the permitted set).
void runAsPlainUser(const std::function<void()> &work)
{
    // Linux keeps capabilities per thread and the raw syscall changes only the caller's, so the
    // test's own thread is untouched. The join makes the call synchronous, which keeps the
    // captured reference valid. An exception that escapes `work` would end the process, so `work`
    // must catch its own.
    std::thread([&] {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct caps[2] {};
        syscall(SYS_capget, &header, caps);
        for (int cap : kPermissionOverrides) {
            const quint32 bit = 1u << (cap % 32);
            caps[cap / 32].effective &= ~bit;
            // A bit dropped from the permitted set can't simply be raised again, which is why this
            // needs a thread that ends afterwards.
            caps[cap / 32].permitted &= ~bit;
            caps[cap / 32].inheritable &= ~bit;
        }
        syscall(SYS_capset, &header, caps);
        work();
    }).join();
}

QByteArray readAll(const QString &path)
{
    // The marker keeps a file that can't be opened apart from an empty one, and lets before and
    // after be compared when there is no file at all.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray pictureBytes(int size)
{
    // 31 is odd, so i * 31 runs through all 256 byte values before repeating; i / 251 shifts the
    // later runs, so that lost or swapped blocks show. Byte 0 is 0, while byte 256 is 7936 + 1 =
    // 7937, which is 1 as a byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + i / 251);
    return bytes;
}

QFileDialog *openDialog()
{
    QFileDialog *dialog = nullptr;
    // Spins the event loop until a visible file dialog turns up. The 10 ms is the upper bound of
    // one pass, and after 500 passes without a dialog the result is null, which the caller has to
    // check.
    for (int i = 0; i < 500 && !dialog; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(widget); d && d->isVisible())
                dialog = d;
    }
    return dialog;
}

// Answers the next save dialog: `chosen` selects that path, none cancels. Reports the name the
// dialog suggested.
void answerDialog(std::optional<QString> chosen, QString *suggested)
{
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr) << "no save dialog";
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        *suggested = name->text();
    else
        ADD_FAILURE() << "the dialog has no file name field";
    if (!chosen) {
        dialog->reject();
        return;
    }
    // The target may exist already; the overwrite question would be another modal box inside
    // accept(), with nobody to answer it.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // As a user types it: the whole path into the name field, then Save.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(*chosen);
    // accept() is protected in QFileDialog and public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog *>(dialog)->accept();
}

class OutputSave : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString &name) const { return dir.filePath(name); }
    QStringList entries() const
    {
        // Hidden entries count too, so a temporary file with a leading dot would be noticed.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Members are destroyed in reverse order: the service before the selector it was built on, and
    // the folder with its files last.
    QTemporaryDir dir;
    QtFileSelector selector { nullptr };
    SaveService service { selector };
};

} // namespace

TEST(CaptureFileName, IsPictarraMillisecondsPng)
{
    EXPECT_EQ(captureFileName(1718111111123), QStringLiteral("pictarra_1718111111123.png"));
    EXPECT_EQ(captureFileName(0), QStringLiteral("pictarra_0.png"));
    EXPECT_EQ(captureFileName(42), captureFileName(42)) << "same millisecond, same name";
}

TEST_F(OutputSave, DialogSuggestsTheNameAndTheBytesLandAtTheChosenPath)
{
    const QByteArray png = pictureBytes(300 * 1024);
    const QString target = path(QStringLiteral("my capture.png"));
    writeAll(target, pictureBytes(900 * 1024)); // a longer old file: nothing of it may remain

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The save is started first and the dialog answered before waiting, because the outcome can't
    // arrive while the dialog is still open.
    auto save = service.savePng(png);
    QString suggested;
    answerDialog(target, &suggested);
    const auto outcome = waitForOutcome(std::move(save));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    ASSERT_TRUE(suggested.startsWith(QLatin1String("pictarra_")) &&
                suggested.endsWith(QLatin1String(".png")))
        << suggested.toStdString();
    // Cuts off 9 characters in front and 4 behind: pictarra_1718111111123.png has 26, so mid(9,
    // 13) is the number alone.
    const qint64 ms = suggested.mid(9, suggested.size() - 13).toLongLong();
    EXPECT_GE(ms, before);
    EXPECT_LE(ms, after);

    ASSERT_TRUE(outcome.value) << outcome.errorText().toStdString();
    // The value is an optional inside an optional: an empty outer one is a failure, an empty inner
    // one a cancelled dialog.
    EXPECT_EQ(*outcome.value, std::optional<QString>(target));
    EXPECT_EQ(readAll(target), png);
    EXPECT_EQ(entries(), QStringList { QStringLiteral("my capture.png") }) << "no temporary left";
}

TEST_F(OutputSave, CancellingWritesNothing)
{
    auto save = service.savePng(pictureBytes(10));
    QString suggested;
    answerDialog(std::nullopt, &suggested);
    const auto outcome = waitForOutcome(std::move(save));
    ASSERT_TRUE(outcome.value) << outcome.errorText().toStdString();
    EXPECT_EQ(*outcome.value, std::nullopt);
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(OutputSave, ReadOnlyFolderThroughTheDialogIsAnErrorAndTheOldFileStays)
{
    const QString folder = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/old.png");
    writeAll(target, "the user's old picture");
    // Done only once the old file is in place, since the folder then takes no new entries. The
    // mode blocks creating and renaming inside it, not writing to old.png itself. It is set back
    // to 0755 below so that the temporary folder can be removed.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

    pictarra::testing::Outcome<std::optional<QString>> outcome;
    {
        // Widgets belong to the main thread, so runAsPlainUser() can't serve here; the overrides
        // are lifted on this thread and return at the end of the block.
        WithoutPermissionOverride asUser;
        auto save = service.savePng(pictureBytes(4096));
        QString suggested;
        answerDialog(target, &suggested);
        outcome = waitForOutcome(std::move(save));
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);

    EXPECT_FALSE(outcome.value);
    EXPECT_TRUE(outcome.errorText().contains(QLatin1String("ermission denied")))
        << outcome.errorText().toStdString();
    EXPECT_EQ(readAll(target), "the user's old picture");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList { QStringLiteral("old.png") });
}

struct FailureCase
{
    const char *name;
    // Prepares the folder and returns the path to write; runs the write under the conditions.
    std::function<QString(const QString &folder)> prepare;
    // Has to call `write` before it returns; if it never did, `reason` would stay empty and the
    // case would fail.
    std::function<void(const std::function<void()> &write)> conditions;
    const char *reasonContains;
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class OutputSaveFailure : public ::testing::TestWithParam<FailureCase>
{
};

// Takes its snapshot after prepare() and compares it after the write. The mode of `sub` is set
// back before the checks; in cases without that folder the chmod fails without effect.
TEST_P(OutputSaveFailure, IsAnErrorWithAReasonAndTheOldFileStaysWhole)
{
    const FailureCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = c.prepare(dir.path());
    const QByteArray old = readAll(target);
    const QStringList before =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QString reason;
    c.conditions([&] {
        try {
            SaveService::writeFile(target, pictureBytes(256 * 1024));
        } catch (const SaveError &error) {
            reason = QString::fromUtf8(error.what());
        }
    });
    ::chmod(QFile::encodeName(dir.path() + QStringLiteral("/sub")).constData(), 0755);

    EXPECT_TRUE(reason.contains(QLatin1String(c.reasonContains), Qt::CaseInsensitive))
        << "reason: \"" << reason.toStdString() << "\"";
    EXPECT_EQ(readAll(target), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              before)
        << "a temporary file was left behind";
}

namespace {

void plainly(const std::function<void()> &write)
{
    write();
}

void asUser(const std::function<void()> &write)
{
    runAsPlainUser(write);
}

// The disk fills up in the middle of the picture: writes beyond 64 KiB fail.
void withFullDisk(const std::function<void()> &write)
{
    // RLIMIT_FSIZE caps the size of a written file, so the 256 KiB picture fails after 64 KiB.
    // Going over the limit also raises SIGXFSZ, which kills the process by default, so it is
    // ignored before the limit drops and handled again only after the limit is back. The write
    // then fails with EFBIG, "File too large". Only the soft limit is changed, so it can be raised
    // again without privileges.
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    write();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
}

QString oldFileIn(const QString &folder, const QString &name)
{
    const QString target = folder + QLatin1Char('/') + name;
    QFile file(target);
    if (file.open(QIODevice::WriteOnly))
        file.write("the user's old picture");
    return target;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Failures, OutputSaveFailure,
    ::testing::Values(
        FailureCase {
            "DiskFullHalfway",
            [](const QString &folder) { return oldFileIn(folder, QStringLiteral("old.png")); },
            withFullDisk, "too large" },
        FailureCase { "ReadOnlyFolder",
                      [](const QString &folder) {
                          // The name `sub` is fixed: the test sets the mode of just that folder
                          // back before it compares and cleans up.
                          QDir(folder).mkdir(QStringLiteral("sub"));
                          const QString target =
                              oldFileIn(folder + QStringLiteral("/sub"), QStringLiteral("old.png"));
                          ::chmod(QFile::encodeName(folder + QStringLiteral("/sub")).constData(),
                                  0555);
                          return target;
                      },
                      asUser, "permission denied" },
        FailureCase { "ReadOnlyFile",
                      [](const QString &folder) {
                          const QString target = oldFileIn(folder, QStringLiteral("old.png"));
                          // The folder stays writable, so replacing the file by a rename would be
                          // possible; the case wants the file's own mode respected all the same.
                          QFile::setPermissions(target, QFileDevice::ReadOwner);
                          return target;
                      },
                      asUser, "not writable" },
        FailureCase { "MissingFolder",
                      [](const QString &folder) { return folder + QStringLiteral("/gone/x.png"); },
                      plainly, "no such file" },
        FailureCase { "PathIsAFolder",
                      [](const QString &folder) {
                          QDir(folder).mkdir(QStringLiteral("sub"));
                          return folder + QStringLiteral("/sub");
                      },
                      plainly, "directory" }),
    [](const auto &info) { return std::string(info.param.name); });
