/*
 * Registers the bundled font files with Qt on first use and builds QFont objects from the family
 * names Qt reports for them. The public functions reach those names through one function-local
 * static, so the directory is scanned once and the result, failures included, stays for the life
 * of the process. A missing text family is replaced by a fixed name, while a missing icon family
 * stays empty.
 */
#include "app/theme/app_fonts.h"

#include "plugins/assets/asset_path.h"

#include <QDir>
#include <QFontDatabase>
#include <QRegularExpression>

namespace pictarra::app {

namespace {

struct LoadedFamilies
{
    QString urbanist;
    QString outfit;
    QString icons;
};

// The latin subsets only: a latin-ext file registers under the same family and weight, and Qt
// could pick it for plain text it has no glyphs for.
const QRegularExpression kBundledFont(
    QStringLiteral("^(urbanist|outfit|material-icons-round)-latin-\\d+-(normal|italic)\\.woff2$"));

LoadedFamilies loadFamilies()
{
    LoadedFamilies families;
    const QDir dir(plugins::assetPath(QStringLiteral("assets/fonts")));
    for (const QString &name : dir.entryList({ QStringLiteral("*.woff2") }, QDir::Files)) {
        const QRegularExpressionMatch match = kBundledFont.match(name);
        if (!match.hasMatch())
            continue;
        const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        // addApplicationFont gives -1 for a file it cannot load. Skipping it leaves the family
        // empty unless another file of the same kind loads.
        if (id < 0 || names.isEmpty())
            continue;
        // The pattern admits three kinds, so the last branch below can only be the icon font.
        const QString kind = match.captured(1);
        QString &family = kind == QLatin1String("urbanist") ? families.urbanist
            : kind == QLatin1String("outfit")               ? families.outfit
                                                            : families.icons;
        // The first file that loads names the family. Later files of its kind are already
        // registered by now and add their weights and styles without changing the name.
        if (family.isEmpty())
            family = names.first();
    }
    // Every Outfit file names its family after its thinnest cut; the weights are all there.
    if (!families.outfit.isEmpty() && families.outfit != QLatin1String("Outfit"))
        QFont::insertSubstitution(QStringLiteral("Outfit"), families.outfit);
    return families;
}

const LoadedFamilies &families()
{
    static const LoadedFamilies loaded = loadFamilies();
    return loaded;
}

QString orFallback(const QString &family, const char *fallback)
{
    return family.isEmpty() ? QString::fromLatin1(fallback) : family;
}

QFont makeFont(const QString &family, qreal pixelSize, int weight, qreal letterSpacing)
{
    QFont font(family);
    // setPixelSize takes whole pixels and refuses zero or less: 13.6 becomes 14, while 0.3 rounds
    // to 0 and is raised to 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    // Qt 6 takes weights from 1 to 1000; a value outside is pulled to the nearer end.
    font.setWeight(QFont::Weight(qBound(1, weight, 1000)));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

} // namespace

bool loadAppFonts()
{
    const LoadedFamilies &loaded = families();
    return !loaded.urbanist.isEmpty() && !loaded.outfit.isEmpty() && !loaded.icons.isEmpty();
}

QString urbanistFamily()
{
    return orFallback(families().urbanist, "Urbanist");
}

QString outfitFamily()
{
    return orFallback(families().outfit, "Outfit");
}

QString materialIconFamily()
{
    return families().icons;
}

QFont urbanistFont(qreal pixelSize, int weight, qreal letterSpacing)
{
    return makeFont(urbanistFamily(), pixelSize, weight, letterSpacing);
}

QFont outfitFont(qreal pixelSize, int weight, qreal letterSpacing)
{
    return makeFont(outfitFamily(), pixelSize, weight, letterSpacing);
}

QFont materialIconFont(qreal pixelSize)
{
    return makeFont(materialIconFamily(), pixelSize, 400, 0);
}

} // namespace pictarra::app
