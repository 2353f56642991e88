#pragma once

#include <QString>

namespace pictarra::app {

// Remembers which one-time notices the user has already seen, as empty marker files in a folder
// of the program's own data.
class NoticeMemory
{
public:
    // $XDG_DATA_HOME/Norvale/Pictarra (~/.local/share/... when unset).
    static QString defaultFolder();

    explicit NoticeMemory(QString folder = defaultFolder());

    // True the first time a notice is asked about, false from then on, in later runs too. When
    // the folder cannot be written the notice counts as new every time: better said twice than
    // never.
    bool firstTime(const QString &notice);

private:
    QString m_folder;
};

} // namespace pictarra::app
