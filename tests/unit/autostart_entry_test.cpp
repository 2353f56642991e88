// The autostart entry through the real file in a private $XDG_CONFIG_HOME.
#include "app/services/autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using pictarra::app::AutostartEntry;

namespace {

// Points XDG_CONFIG_HOME at a temporary directory for the length of one test. GoogleTest builds a
// new fixture for each test, so no entry carries over. The variable belongs to the whole process
// and the default path depends on it, so AutostartEntry::defaultPath() has to be called in the
// test body, after SetUp has run.
class AutostartEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test writes its entry into
        // the user's real configuration.
        ASSERT_TRUE(home.isValid());
        previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previous); }

    // Replaces any earlier content, and the file is flushed and closed when it goes out of scope.
    // The folder must already exist. A failed open ends only this helper, not the calling test,
    // though the test is still marked as failed.
    static void write(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The desktop's own checker: what a session reads is a valid entry.
    static QString validate(const QString &path)
    {
        // An empty result means valid; otherwise the checker's own output is returned, so a failed
        // comparison prints the reason.
        QProcess checker;
        checker.start(QStringLiteral("desktop-file-validate"), { path });
        // Also false when the program cannot be started, so a machine without the checker fails
        // the test instead of passing it.
        if (!checker.waitForFinished(10000))
            return QStringLiteral("desktop-file-validate did not run");
        return checker.exitCode() == 0 ? QString()
                                       : QString::fromUtf8(checker.readAllStandardOutput());
    }

    QTemporaryDir home;
    QByteArray previous;
};

TEST_F(AutostartEntryTest, OnWritesAValidEntryOffRemovesItAndTheFileIsTheState)
{
    AutostartEntry entry(AutostartEntry::defaultPath(), QStringLiteral("pictarra"));
    EXPECT_EQ(entry.path(), home.filePath(QStringLiteral("autostart/pictarra.desktop")));
    EXPECT_FALSE(entry.isEnabled());

    // The folder does not exist yet on a fresh account.
    EXPECT_EQ(entry.setEnabled(true), std::nullopt);
    ASSERT_TRUE(QFile::exists(entry.path()));
    EXPECT_TRUE(entry.isEnabled());
    EXPECT_EQ(validate(entry.path()), QString());
    QFile file(entry.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The line breaks on both sides pin the whole line: a longer command or a key that merely ends
    // in Exec would not match.
    EXPECT_TRUE(file.readAll().contains("\nExec=pictarra\n"));

    // The user removes it by hand: off, and switching off again is no error.
    ASSERT_TRUE(QFile::remove(entry.path()));
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_EQ(entry.setEnabled(false), std::nullopt);

    EXPECT_EQ(entry.setEnabled(true), std::nullopt);
    EXPECT_EQ(entry.setEnabled(false), std::nullopt);
    EXPECT_FALSE(QFile::exists(entry.path()));
    EXPECT_FALSE(entry.isEnabled());
}

TEST_F(AutostartEntryTest, AnEntrySwitchedOffInsideIsOff)
{
    AutostartEntry entry(AutostartEntry::defaultPath(), QStringLiteral("pictarra"));
    // Needed because write() does not create folders, while setEnabled(true) does.
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("autostart"))));
    const struct
    {
        // Appended after the main group's keys. The last case opens a group of its own, so its
        // Hidden=true belongs to that group and the entry stays on.
        QByteArray lines;
        bool enabled;
    } cases[] = {
        { "Hidden=true\n", false },
        { "Hidden = true\n", false },
        { "X-GNOME-Autostart-enabled=false\n", false },
        { "Hidden=false\nX-GNOME-Autostart-enabled=true\n", true },
        // Only the main group speaks for the entry.
        { "[Desktop Action quit]\nHidden=true\n", true },
    };
    for (const auto &c : cases) {
        write(entry.path(), "[Desktop Entry]\nType=Application\nName=Pictarra\nExec=pictarra\n" +
                  c.lines);
        EXPECT_EQ(entry.isEnabled(), c.enabled) << c.lines.constData();
    }
    // Switching on replaces the disabled entry with a working one.
    write(entry.path(), "[Desktop Entry]\nType=Application\nName=Pictarra\nHidden=true\n");
    EXPECT_EQ(entry.setEnabled(true), std::nullopt);
    EXPECT_TRUE(entry.isEnabled());
}

TEST_F(AutostartEntryTest, AProgramPathWithReservedCharactersIsQuotedSoTheEntryStaysValid)
{
    // A space, a dollar sign or a double quote puts the whole path in quotes, and a percent sign
    // is doubled because a single one starts a field code. The dollar sign and the inner quote get
    // a backslash for the quoting, doubled again because the value is itself an escaped string: $x
    // stands in the file as two backslashes and $x.
    const struct
    {
        QString program;
        QString exec;
    } cases[] = {
        { QStringLiteral("/usr/bin/pictarra"), QStringLiteral("/usr/bin/pictarra") },
        { QStringLiteral("/home/ada/my apps/pictarra"),
          QStringLiteral("\"/home/ada/my apps/pictarra\"") },
        { QStringLiteral("/opt/$x/100%/pictarra"), QStringLiteral("\"/opt/\\\\$x/100%%/pictarra\"") },
        { QStringLiteral("/opt/a\"b/pictarra"), QStringLiteral("\"/opt/a\\\\\"b/pictarra\"") },
    };
    for (const auto &c : cases) {
        const QString exec = AutostartEntry::execCommand(c.program);
        EXPECT_EQ(exec, c.exec) << c.program.toStdString();
        const QString path = home.filePath(QStringLiteral("check.desktop"));
        // The same command goes through the real checker, so the expected texts above are held to
        // the format's rules too.
        write(path, AutostartEntry::entryText(exec));
        EXPECT_EQ(validate(path), QString()) << c.program.toStdString();
    }
}

TEST_F(AutostartEntryTest, AFolderThatCannotBeMadeIsReportedAndLeavesItOff)
{
    // A file stands where the autostart folder belongs.
    write(home.filePath(QStringLiteral("autostart")), "not a folder");
    AutostartEntry entry(AutostartEntry::defaultPath(), QStringLiteral("pictarra"));
    // The file in the way makes creating the folder fail whatever the user's permissions are. A
    // returned text means failure, nullopt success.
    const std::optional<QString> error = entry.setEnabled(true);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_FALSE(entry.isEnabled());
}

} // namespace
