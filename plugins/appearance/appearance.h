#pragma once

#include "plugins/window_manager/window_manager.h"
#include <functional>

namespace pictarra::plugins {

// The desktop's light/dark preference and its changes. The desktop's, not the program's: a
// palette the program gives its own windows does not count.
class Appearance
{
public:
    virtual ~Appearance() = default;
    virtual Brightness platformBrightness() = 0;
    // Each handler is called on the UI thread whenever the desktop's preference changes, in the
    // order they were added. The id is for removeChangeHandler.
    virtual int addChangeHandler(std::function<void()> handler) = 0;
    virtual void removeChangeHandler(int id) = 0;
};

} // namespace pictarra::plugins
