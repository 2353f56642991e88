#include "app/services/save_service.h"

#include "app/services/capture_file_name.h"

#include <QSaveFile>

namespace pictarra::app {

SaveService::SaveService(plugins::FileSelector &fileSelector)
    : m_fileSelector(fileSelector)
{ }

QCoro::Task<std::optional<QString>> SaveService::savePng(QByteArray png)
{
    auto dialog = m_fileSelector.saveFile(captureFileName());
    const std::optional<QString> path = co_await dialog;
    if (!path)
        co_return std::nullopt;
    writeFile(*path, png);
    co_return path;
}

void SaveService::writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Writing in place would break the promise that the old file survives a failure.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw SaveError(file.errorString().toStdString());
    // A full disk first shows as a short write; the next one says why.
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw SaveError(reason.toStdString());
        }
        written += count;
    }
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw SaveError(reason.toStdString());
    }
    // Syncs the temporary file, then renames it over the old one; removes it on failure.
    if (!file.commit())
        throw SaveError(file.errorString().toStdString());
}

} // namespace pictarra::app
