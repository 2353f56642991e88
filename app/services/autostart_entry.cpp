/*
 * Keeps the autostart state entirely in one desktop file. defaultPath and defaultCommand supply
 * the usual constructor values, setEnabled writes or removes the file, and isEnabled reads it
 * afresh on each call. The command is put into the entry as it stands, so it must already be
 * quoted for Exec, as execCommand and defaultCommand return it.
 */
#include "app/services/autostart_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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

// One argument of Exec: quoted when it holds a reserved character, then escaped once more for
// the desktop file's string rules.
QString execArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString exec = argument;
    if (std::any_of(argument.begin(), argument.end(),
                    [](QChar c) { return reserved.contains(c); })) {
        exec.clear();
        for (QChar c : argument) {
            // These four keep a special meaning inside double quotes, so each needs a backslash
            // there.
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                exec += u'\\';
            exec += c;
        }
        exec = u'"' + exec + u'"';
    }
    // A single % would start a field code in Exec.
    exec.replace(u'%', QStringLiteral("%%"));
    // This must come after the quoting, to double the backslashes added there too. For example,
    // /opt/a$b becomes "/opt/a\$b" above and "/opt/a\\$b" here; a reader undoes the two layers in
    // reverse order.
    exec.replace(u'\\', QStringLiteral("\\\\"));
    return exec;
}

bool isTrue(const QByteArray &value)
{
    return value.trimmed() == "true";
}

} // namespace

AutostartEntry::AutostartEntry(QString path, QString command)
    : m_path(std::move(path))
    , m_command(std::move(command))
{
}

QString AutostartEntry::defaultPath()
{
    return configHome() + QStringLiteral("/autostart/pictarra.desktop");
}

QString AutostartEntry::defaultCommand()
{
    // What users run is the `pictarra` command beside the program (it starts the program when
    // none runs); the program itself where that command is missing.
    QString self = QFileInfo(QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("pictarra")))
                       .canonicalFilePath();
    // canonicalFilePath is empty when the file does not exist.
    if (self.isEmpty())
        self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("pictarra"));
    // Both sides have their symlinks resolved, so a link on PATH to this program counts as the
    // same. Another program of that name found first on PATH does not match, and the full path is
    // used instead.
    if (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == self)
        return QStringLiteral("pictarra");
    return execCommand(self);
}

QString AutostartEntry::execCommand(const QString &program)
{
    return execArgument(program);
}

QByteArray AutostartEntry::entryText(const QString &command)
{
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Pictarra\n"
                             "Comment=Screenshot tool in the system tray\n"
                             "Exec=") +
        command.toUtf8() +
        QByteArrayLiteral("\n"
                          "Icon=pictarra\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n");
}

bool AutostartEntry::isEnabled() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A desktop that honours the entry reads these two keys of its main group to skip it.
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            // Each group header settles this anew, so keys of later groups are not mistaken for
            // those of the entry itself.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1);
        if (key == "Hidden" && isTrue(value))
            return false;
        if (key == "X-GNOME-Autostart-enabled" && value.trimmed() == "false")
            return false;
    }
    // An entry with neither key, even an empty file, counts as on.
    return true;
}

std::optional<QString> AutostartEntry::setEnabled(bool on) const
{
    if (!on) {
        QFile file(m_path);
        // An entry that is already gone counts as success, so switching off twice is harmless.
        if (file.exists() && !file.remove())
            return file.errorString();
        return std::nullopt;
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create the folder ") + folder;
    // QSaveFile replaces the entry only on commit, so a failed write leaves the old one in place.
    // commit also reports errors of the write before it. Replacing the whole text drops a
    // Hidden=true added by hand, which would otherwise keep the entry off.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(entryText(m_command));
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace pictarra::app
