#pragma once

#include "plugins/url_launcher/url_launcher.h"

namespace pictarra::plugins {

// Opens links and folders with the desktop's handler (xdg-open).
class QtUrlLauncher final : public UrlLauncher
{
public:
    bool launch(const QUrl &url) override;
};

} // namespace pictarra::plugins
