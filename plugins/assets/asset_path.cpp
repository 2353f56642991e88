/*
 * Resolves a shipped file's name from the executable's own directory, so the process's working
 * directory has no influence.
 */
#include "plugins/assets/asset_path.h"

#include <QCoreApplication>
#include <QDir>

namespace pictarra::plugins {

QString assetPath(const QString &relative)
{
    const QDir share(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/pictarra"));
    return QDir::cleanPath(share.absoluteFilePath(relative));
}

} // namespace pictarra::plugins
