#pragma once

#include <QString>

#include <optional>

namespace pictarra::app {

// The desktop's autostart entry that starts Pictarra with the session, hidden in the tray.
// The file itself is the state: nothing else remembers it, so a user who removes or disables
// the entry by hand sees the switch off.
class AutostartEntry
{
public:
    // `command` is what the entry runs; `path` the entry's file.
    AutostartEntry(QString path, QString command);

    // $XDG_CONFIG_HOME/autostart/pictarra.desktop (~/.config when XDG_CONFIG_HOME is unset).
    static QString defaultPath();
    // "pictarra" when that name on PATH is this very program, else this program's full path,
    // quoted as a desktop entry's Exec needs it.
    static QString defaultCommand();

    const QString &path() const { return m_path; }
    // Whether the session will start Pictarra: the entry exists and is not switched off in it.
    bool isEnabled() const;
    // Writes or removes the entry; the reason when that fails.
    std::optional<QString> setEnabled(bool on) const;

    // The text of the entry for `command`.
    static QByteArray entryText(const QString &command);
    // `program` as the command of an entry's Exec.
    static QString execCommand(const QString &program);

private:
    QString m_path;
    QString m_command;
};

} // namespace pictarra::app
