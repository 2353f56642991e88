/*
 * Passes a valid URL to Qt's desktop services; an invalid one returns false.
 */
#include "plugins/url_launcher/qt_url_launcher.h"

#include <QDesktopServices>

namespace pictarra::plugins {

bool QtUrlLauncher::launch(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace pictarra::plugins
