/*
 * Records each notice as an empty file named after it, so the file's existence alone is the answer
 * and survives restarts.
 */
#include "app/services/notice_memory.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace pictarra::app {

QString NoticeMemory::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/Norvale/Pictarra");
}

NoticeMemory::NoticeMemory(QString folder)
    : m_folder(std::move(folder))
{ }

bool NoticeMemory::firstTime(const QString &notice)
{
    const QString marker = QDir(m_folder).filePath(notice + QStringLiteral(".seen"));
    if (QFile::exists(marker))
        return false;
    // QFile creates no missing folders, so without this the first marker could not be written.
    QDir().mkpath(m_folder);
    QFile file(marker);
    file.open(QIODevice::WriteOnly);
    return true;
}

} // namespace pictarra::app
