/*
 * Interface for opening a URL, with success reported as a bool.
 */
#pragma once

#include <QUrl>

namespace pictarra::plugins {

class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    virtual bool launch(const QUrl &url) = 0;
};

} // namespace pictarra::plugins
