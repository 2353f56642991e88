#include "app/controls/hero/driver_memory.h"

#include <QFile>
#include <QSet>
#include <QString>

#include <malloc.h>
#include <sys/mman.h>

namespace pictarra::app {

namespace {

#ifndef MADV_PAGEOUT
constexpr int MADV_PAGEOUT = 21; // Linux 5.4
#endif

struct Mapping
{
    quintptr start;
    quintptr end;
    QByteArray permissions;
    QString path;
};

QList<Mapping> fileMappings()
{
    QList<Mapping> mappings;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return mappings;
    // address perms offset dev inode path
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || !fields[5].startsWith('/'))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        if (range.size() != 2)
            continue;
        bool okStart = false, okEnd = false;
        const quintptr start = range[0].toULongLong(&okStart, 16);
        const quintptr end = range[1].toULongLong(&okEnd, 16);
        if (okStart && okEnd && end > start)
            mappings.append({ start, end, fields[1], QString::fromLocal8Bit(fields[5]) });
    }
    return mappings;
}

QSet<QString> &filesBefore()
{
    static QSet<QString> files;
    return files;
}

bool &noted()
{
    static bool done = false;
    return done;
}

} // namespace

void noteMappingsBeforeGraphics()
{
    if (noted())
        return;
    noted() = true;
    for (const Mapping &m : fileMappings())
        filesBefore().insert(m.path);
}

void dropProgramTextFromWorkingSet()
{
    for (const Mapping &m : fileMappings()) {
        // Program text is never written: its pages come back from the page cache when next run.
        if (m.permissions == "r-xp")
            madvise(reinterpret_cast<void *>(m.start), m.end - m.start, MADV_DONTNEED);
    }
}

void releaseGraphicsDriverMemory()
{
    if (!noted())
        return;
    for (const Mapping &m : fileMappings()) {
        if (filesBefore().contains(m.path))
            continue;
        void *start = reinterpret_cast<void *>(m.start);
        const size_t length = m.end - m.start;
        if (m.permissions == "r-xp") {
            // Program text is never written, so dropping it loses nothing: it is read back from
            // the file when next run. This also lets go of pages other processes keep resident
            // (the X server runs the same driver), which paging out leaves alone.
            madvise(start, length, MADV_DONTNEED);
        } else {
            // Data may hold the process's own changes: only the kernel may move it (to swap),
            // and a kernel without MADV_PAGEOUT refuses the advice and nothing changes.
            madvise(start, length, MADV_PAGEOUT);
        }
    }
    malloc_trim(0);
}

} // namespace pictarra::app
