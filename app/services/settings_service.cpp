/*
 * Loads and saves the application settings as one JSON file in the user's configuration folder.
 * Loading falls back to the defaults on failure, after trying to copy in a legacy file when no
 * current one exists. Saving reports failures as exceptions and replaces the file through a
 * temporary one. One mutex covers load, save and the setting of the test hook.
 */
#include "app/services/settings_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace pictarra::app {

namespace {

QString configHome()
{
    // Per the XDG rules a relative value is invalid and is ignored.
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

QString settingsFolder()
{
    return configHome() + QStringLiteral("/Norvale/Pictarra");
}

// An empty result means APPDATA is not set, which load takes as having no legacy file.
QString legacySettingsFilePath()
{
    const QString appData = qEnvironmentVariable("APPDATA");
    if (appData.isEmpty())
        return {};
    return appData + QStringLiteral("/com.example/framewell/settings.json");
}

// A file that cannot be opened, does not parse or holds something other than an object at the top
// gives the defaults. Values inside the object are left to fromJson.
AppSettings readSettingsFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return AppSettings::defaults();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return AppSettings::defaults();
    return AppSettings::fromJson(document.object());
}

// The rename is only durable once the folder's entry is on disk too.
void syncFolder(const QString &folder)
{
    // A folder that cannot be opened is skipped without an error, because the new file is already
    // in place by then.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Throwing unwinds save, and the QSaveFile there discards its temporary file when destroyed
// without a commit.
[[noreturn]] void fail(const QString &message)
{
    throw SettingsSaveError(message.toStdString());
}

} // namespace

SettingsService::SettingsService() = default;

QString SettingsService::settingsFilePath()
{
    // The result of mkpath is not looked at here; save checks the folder itself before writing.
    // This method takes no lock, so load and save can call it while holding the mutex.
    const QString folder = settingsFolder();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/settings.json");
}

AppSettings SettingsService::load()
{
    // Held over the check, the copy and the read, so a save from another thread cannot slip in
    // between.
    std::lock_guard lock(m_mutex);
    try {
        const QString path = settingsFilePath();
        if (!QFileInfo::exists(path)) {
            const QString legacy = legacySettingsFilePath();
            if (legacy.isEmpty() || !QFileInfo::exists(legacy))
                return AppSettings::defaults();
            // After a successful copy the current file exists, so later loads no longer look at
            // the legacy one.
            if (!QFile::copy(legacy, path))
                return AppSettings::defaults();
        }
        return readSettingsFile(path);
    } catch (...) {
        return AppSettings::defaults();
    }
}

void SettingsService::save(const AppSettings &settings)
{
    std::lock_guard lock(m_mutex);
    const QString path = settingsFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        fail(QStringLiteral("Could not save the settings: the folder %1 could not be created")
                 .arg(QDir::toNativeSeparators(folder)));

    const QByteArray content = settings.toJson().serialize();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Could not save the settings to %1: %2")
                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    if (file.write(content) != content.size() || !file.flush())
        fail(QStringLiteral("Could not save the settings to %1: %2")
                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    // The hook runs with the mutex held, so it must not call load, save or the hook setter on this
    // service.
    if (m_beforeReplace) {
        try {
            m_beforeReplace();
        } catch (const std::exception &error) {
            file.cancelWriting();
            fail(QStringLiteral("Could not save the settings to %1: %2")
                     .arg(QDir::toNativeSeparators(path), QString::fromUtf8(error.what())));
        }
    }
    // commit() syncs the temporary file to disk before renaming it over the old one.
    if (!file.commit())
        fail(QStringLiteral("Could not save the settings to %1: %2")
                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    // Has to follow the commit, since it is the rename that changes the folder's entry.
    syncFolder(folder);
}

void SettingsService::setBeforeReplaceHookForTesting(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_beforeReplace = std::move(hook);
}

SettingsService &settingsService()
{
    // Built on the first call; the language makes that initialization happen once even when
    // threads race for it.
    static SettingsService service;
    return service;
}

} // namespace pictarra::app
