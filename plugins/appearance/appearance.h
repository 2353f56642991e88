#pragma once

#include "plugins/window_manager/window_manager.h"
#include <functional>

namespace pictarra::plugins {

// The desktop's light/dark preference and its changes.
class Appearance
{
public:
    virtual ~Appearance() = default;
    virtual Brightness platformBrightness() = 0;
    // Called on the UI thread whenever the desktop's preference changes.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

} // namespace pictarra::plugins
