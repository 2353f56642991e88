#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace pictarra::app {

// Code point of a rounded Material icon by its name ("check" -> U+E5CA), from the table
// generated out of the icon font itself; none for a name the font does not have.
std::optional<char32_t> materialIconCodePoint(QStringView name);

// The icon as text to draw in the icon font; empty for an unknown name.
QString materialIcon(QStringView name);

} // namespace pictarra::app
