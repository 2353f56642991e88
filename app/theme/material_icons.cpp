/*
 * Finds icon code points by binary search in a table compiled into the program, and turns them
 * into drawable text.
 */
#include "app/theme/material_icons.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pictarra::app {

namespace {

struct IconEntry
{
    std::string_view name;
    char32_t codePoint;
};

constexpr IconEntry kIcons[] = {
#include "material_icon_codepoints.inc"
};

constexpr bool sortedByName()
{
    for (std::size_t i = 1; i < std::size(kIcons); ++i) {
        // Strictly less, so a duplicate name also stops the build.
        if (!(kIcons[i - 1].name < kIcons[i].name))
            return false;
    }
    return true;
}
static_assert(sortedByName(), "the generated icon table must be sorted for binary search");

} // namespace

std::optional<char32_t> materialIconCodePoint(QStringView name)
{
    // The key owns the bytes that the view below points at, so it must outlive the search.
    const QByteArray key = name.toLatin1();
    const std::string_view wanted(key.constData(), std::size_t(key.size()));
    const auto it =
        std::lower_bound(std::begin(kIcons), std::end(kIcons), wanted,
                         [](const IconEntry &e, std::string_view n) { return e.name < n; });
    // lower_bound stops at the first name not less than the wanted one, which may be a different
    // icon.
    if (it == std::end(kIcons) || it->name != wanted)
        return std::nullopt;
    return it->codePoint;
}

QString materialIcon(QStringView name)
{
    const std::optional<char32_t> codePoint = materialIconCodePoint(name);
    if (!codePoint)
        return {};
    const char32_t units[] = { *codePoint };
    return QString::fromUcs4(units, 1);
}

} // namespace pictarra::app
