#include "app/theme/material_icons.h"

#include <gtest/gtest.h>

namespace pictarra::app {
namespace {

TEST(MaterialIcons, NamesMapToTheFontsCodePoints)
{
    // Known points of the font's private-use area, read back through the generated table.
    EXPECT_EQ(materialIconCodePoint(u"check"), U'\uE5CA');
    EXPECT_EQ(materialIconCodePoint(u"close"), U'\uE5CD');
    EXPECT_EQ(materialIconCodePoint(u"keyboard"), U'\uE312');
    EXPECT_EQ(materialIcon(u"check"), QString(QChar(0xE5CA)));
}

TEST(MaterialIcons, UnknownNamesGiveNothing)
{
    EXPECT_EQ(materialIconCodePoint(u"no_such_icon"), std::nullopt);
    EXPECT_EQ(materialIconCodePoint(u""), std::nullopt);
    EXPECT_EQ(materialIconCodePoint(u"Check"), std::nullopt);
    EXPECT_TRUE(materialIcon(u"no_such_icon").isEmpty());
}

} // namespace
} // namespace pictarra::app
