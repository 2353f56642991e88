#include "app/controls/annotation/annotation_fonts.h"

#include "plugins/assets/asset_path.h"

#include <QFontDatabase>
#include <QStringList>

namespace pictarra::app {

QString annotationTextFamily()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString stampFontFamily()
{
    // Loaded on first use until the process-wide font loader takes this over; the family name is
    // whatever the font file declares.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(plugins::assetPath(
            QStringLiteral("assets/fonts/material-icons-round-latin-400-normal.woff2")));
        return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    return family;
}

} // namespace pictarra::app
