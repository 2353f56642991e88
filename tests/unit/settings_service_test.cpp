/*
 * Checks how settings travel between memory and a JSON file: where the file lies, what a load
 * gives for missing, older or broken content, and what a save leaves on disk when it succeeds,
 * fails or is interrupted. The fixture redirects the environment before a test body runs, so the
 * service and the plain file helpers meet in the same temporary folder. Expected bytes come from
 * serializing settings directly or from literals, and the helpers read the disk without going
 * through the service.
 */
#include "app/models/json_fields.h"
#include "app/services/settings_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pictarra::app;

namespace {

// Points every folder the service reads at a throw-away directory, and puts the environment
// back afterwards.
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // The old values have to be recorded before the first qputenv below, or TearDown would put
        // the temporary paths back instead.
        for (const char *name : { "XDG_CONFIG_HOME", "APPDATA", "HOME" }) {
            m_saved.push_back({ name, qgetenv(name), qEnvironmentVariableIsSet(name) });
        }
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        qputenv("HOME", QFile::encodeName(path("home")));
        // Tests start without APPDATA; the one that imports an older file sets it itself.
        qunsetenv("APPDATA");
    }

    // googletest calls this even when SetUp stops at its assertion; m_saved is then empty and no
    // variable is touched.
    void TearDown() override
    {
        for (const Saved &saved : m_saved) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

    QString path(const QString &relative) const { return m_root.filePath(relative); }
    QString settingsPath() const { return path("config/Norvale/Pictarra/settings.json"); }

    // Truncates an existing file, so a test can write the same path repeatedly. A failing ASSERT_
    // returns from this helper only, and needs it to return void.
    static void writeFile(const QString &file, const QByteArray &content)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(content), content.size());
    }

    // A file that cannot be opened gives the same empty result as an empty one, so only a
    // comparison with non-empty content also proves that the file exists.
    static QByteArray readFile(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // The content of the file a save is preparing beside settings.json. It may have no name
    // yet (O_TMPFILE); then it is found among this process's open files.
    QByteArray pendingContent() const
    {
        const QDir folder = QFileInfo(settingsPath()).absoluteDir();
        QStringList named = folderEntries();
        named.removeAll("settings.json");
        // Exactly one other entry is taken as the file being prepared. With none, or with several,
        // the search goes on through the open descriptors.
        if (named.size() == 1)
            return readFile(folder.filePath(named.first()));
        const QDir fds("/proc/self/fd");
        for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            // On Linux each entry here is a link to the opened file, and an unnamed file still
            // shows the folder it was created in, so the prefix test finds it.
            const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
            if (target.startsWith(folder.absolutePath() + '/') &&
                QFileInfo(target).fileName() != "settings.json")
                return readFile(fds.filePath(fd));
        }
        return {};
    }

    QStringList folderEntries() const
    {
        // Hidden is needed so that a leftover whose name starts with a dot is counted too.
        return QDir(QFileInfo(settingsPath()).absolutePath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Differs from the defaults in a plain field and in the nested recording block, so a file from
    // this value cannot be mistaken for one from the defaults.
    static AppSettings changed()
    {
        return AppSettings::defaults().copyWith(
            { .themeMode = ThemeMode::dark,
              .displayName = QString("Ann"),
              .recording = RecordingSettings().copyWith({ .fps = 24 }) });
    }

    // Built before SetUp redirects the environment, which works because the service looks up its
    // location on each call rather than in its constructor.
    SettingsService m_service;

private:
    struct Saved
    {
        const char *name;
        QByteArray value;
        // qgetenv gives an empty value both for an unset variable and for one set to nothing; this
        // flag lets TearDown tell them apart.
        bool wasSet;
    };
    QTemporaryDir m_root;
    std::vector<Saved> m_saved;
};

TEST_F(SettingsFileTest, LocationFollowsTheEnvironmentAndIsCreated)
{
    // Nothing has made the folder yet: asking for the path is what creates it, so this call must
    // come before the isDir check.
    EXPECT_EQ(m_service.settingsFilePath(), settingsPath());
    EXPECT_TRUE(QFileInfo(path("config/Norvale/Pictarra")).isDir());

    // Read on every call: no XDG_CONFIG_HOME means ~/.config.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(m_service.settingsFilePath(), path("home/.config/Norvale/Pictarra/settings.json"));
    EXPECT_TRUE(QFileInfo(path("home/.config/Norvale/Pictarra")).isDir());
}

TEST_F(SettingsFileTest, NothingStoredGivesTheDefaults)
{
    const AppSettings settings = m_service.load();
    EXPECT_EQ(settings.hotKeyPresetId(), "ctrl_shift_s");
    EXPECT_EQ(settings.toJson().serialize(), AppSettings::defaults().toJson().serialize());
    EXPECT_FALSE(QFileInfo::exists(settingsPath())) << "loading does not write";
}

TEST_F(SettingsFileTest, OlderProgramsFileIsCopiedOnceAndLeftInPlace)
{
    // The frame rate is a top-level recordFps here, yet is expected in recording(). As the copy
    // must equal these bytes, the translation happens on reading, not while copying.
    const QByteArray legacy = R"({"displayName":"Old","recordFps":60,"hotKeyPresetId":"f9"})";
    const QString legacyPath = path("appdata/com.example/framewell/settings.json");
    writeFile(legacyPath, legacy);
    qputenv("APPDATA", QFile::encodeName(path("appdata")));

    const AppSettings settings = m_service.load();
    EXPECT_EQ(settings.displayName(), "Old");
    EXPECT_EQ(settings.recording().fps(), 60);
    EXPECT_EQ(settings.hotKeyPresetId(), "f9");
    EXPECT_EQ(readFile(settingsPath()), legacy);
    EXPECT_EQ(readFile(legacyPath), legacy);

    // Once ours exists, the old file no longer matters.
    writeFile(legacyPath, R"({"displayName":"Changed later"})");
    EXPECT_EQ(m_service.load().displayName(), "Old");
}

TEST_F(SettingsFileTest, BrokenFilesGiveTheDefaultsAndStayByteForByte)
{
    // In order: a wrong type, a fraction for a whole number, cut-off text, an array as root, an
    // empty file and invalid UTF-8. Where "Ann" is itself readable, the empty name expected below
    // shows that one bad field discards the whole file.
    const QByteArray broken[] = {
        R"({"displayName":"Ann","downscaleRetina":"yes"})",
        R"({"displayName":"Ann","recording":{"fps":29.97}})",
        R"({"displayName":"Ann",)",
        R"(["displayName","Ann"])",
        "",
        "{\"displayName\":\"\xff\xfe\"}",
    };
    for (const QByteArray &content : broken) {
        SCOPED_TRACE(content.constData());
        writeFile(settingsPath(), content);
        const AppSettings settings = m_service.load();
        EXPECT_EQ(settings.displayName(), "");
        EXPECT_EQ(settings.toJson().serialize(), AppSettings::defaults().toJson().serialize());
        EXPECT_EQ(readFile(settingsPath()), content);
    }
}

TEST_F(SettingsFileTest, SaveWritesTheWholeFileAndLoadReadsItBack)
{
    m_service.save(AppSettings::defaults());
    const QByteArray defaults = readFile(settingsPath());
    EXPECT_EQ(defaults, AppSettings::defaults().toJson().serialize());
    EXPECT_TRUE(defaults.startsWith("{\"themeMode\":\"system\",\"displayName\":\"\","));
    EXPECT_FALSE(defaults.contains('\n'));

    // The keys stand in the order the serializer writes them, since the comparison is byte for
    // byte. The text also covers a non-ASCII name, an explicit null and a key id above the 32-bit
    // range.
    const QByteArray rich =
        R"({"themeMode":"light","displayName":"Åsa","downscaleRetina":false,)"
        R"("recording":{"outputHeight":2160,"fps":60,"codec":"h264","rateControl":"cbr",)"
        R"("bitrateKbps":12000,"quality":55,"keyframeSeconds":1,"cursor":false,"countdown":5,)"
        R"("systemAudio":false,"systemAudioDevice":"a","microphone":true,)"
        R"("microphoneDevice":"b","folder":"/v","hotKeyStartsFullScreen":false,)"
        R"("hotKeyShowsControls":true,"overlayHotKey":null,)"
        R"("recordHotKey":{"usage":458767,"modifiers":["meta"]},)"
        R"("pauseHotKey":{"usage":786665,"modifiers":["control","shift"]}},)"
        R"("hotKeyPresetId":"custom","autoCopyOnCapture":false,"autoUploadOnCapture":true,)"
        R"("saveDirectory":"/p","customHotKeyKeyId":4294969345,"customHotKeyUsage":458822,)"
        R"("customHotKeyModifiers":["alt","hyper"]})";
    const AppSettings settings = AppSettings::fromJson(QJsonDocument::fromJson(rich).object());
    m_service.save(settings);
    EXPECT_EQ(readFile(settingsPath()), rich);
    EXPECT_EQ(m_service.load().toJson().serialize(), rich);

    // Saves land in the order they are made.
    m_service.save(changed());
    // Built from the defaults, not from changed(), so this save replaces the earlier content as a
    // whole.
    m_service.save(AppSettings::defaults().copyWith({ .displayName = QString("Last") }));
    EXPECT_EQ(m_service.load().displayName(), "Last");
    EXPECT_EQ(folderEntries(), QStringList { "settings.json" }) << "no temporary files left";
}

TEST_F(SettingsFileTest, SaveInterruptedBeforeTheRenameKeepsThePreviousFile)
{
    m_service.save(AppSettings::defaults());
    const QByteArray previous = readFile(settingsPath());
    const QByteArray next = changed().toJson().serialize();

    bool hookRan = false;
    // The hook runs inside save(), after the new content is written and before it replaces the old
    // file. Its exception must come out as a SettingsSaveError that carries the original text.
    m_service.setBeforeReplaceHookForTesting([&] {
        hookRan = true;
        // At this point the new content must be complete in a file of the same folder, and
        // the old file still whole.
        EXPECT_EQ(readFile(settingsPath()), previous);
        EXPECT_EQ(pendingContent(), next);
        throw std::runtime_error("power cut");
    });
    try {
        m_service.save(changed());
        ADD_FAILURE() << "an interrupted save must report an error";
    } catch (const SettingsSaveError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("power cut")) << error.what();
    }
    EXPECT_TRUE(hookRan);
    EXPECT_EQ(readFile(settingsPath()), previous);
    EXPECT_EQ(folderEntries(), QStringList { "settings.json" });
    EXPECT_EQ(m_service.load().displayName(), "");

    // An empty function removes the hook; left in place, it would make the next save throw as
    // well. It also refers to locals of this test, while the service belongs to the fixture and
    // outlives them.
    m_service.setBeforeReplaceHookForTesting({});
    m_service.save(changed());
    EXPECT_EQ(readFile(settingsPath()), next);
}

TEST_F(SettingsFileTest, FailingSavesReportAnError)
{
    // The file's place is taken by a folder: the rename cannot replace it.
    ASSERT_TRUE(QDir().mkpath(settingsPath()));
    EXPECT_THROW(m_service.save(changed()), SettingsSaveError);
    EXPECT_TRUE(QFileInfo(settingsPath()).isDir());
    EXPECT_EQ(m_service.load().displayName(), "") << "loading still gives the defaults";

    // The settings folder cannot be made because a file sits where a parent should be.
    writeFile(path("blocked"), "not a folder");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("blocked/config")));
    try {
        m_service.save(changed());
        ADD_FAILURE() << "expected SettingsSaveError";
    } catch (const SettingsSaveError &error) {
        // The message has to name the folder that could not be made, not just report a failure.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(path("blocked/config")))
            << error.what();
    }
    EXPECT_EQ(m_service.load().displayName(), "");
}

TEST_F(SettingsFileTest, GlobalServiceIsOneInstance)
{
    EXPECT_EQ(&settingsService(), &settingsService());
    // This instance is shared by the whole process; it writes into the temporary folder only
    // because the fixture has redirected the environment.
    settingsService().save(changed());
    EXPECT_EQ(readFile(settingsPath()), changed().toJson().serialize());
}

} // namespace
