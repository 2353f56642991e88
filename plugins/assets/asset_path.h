#pragma once

#include <QString>

namespace pictarra::plugins {

// Absolute path of a file shipped with the program: <dir of
// executable>/../share/pictarra/<relative>. The build tree and the install tree share this layout.
QString assetPath(const QString &relative);

} // namespace pictarra::plugins
