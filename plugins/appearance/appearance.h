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

    // False while the desktop asks programs to leave animations out.
    virtual bool animationsEnabled() { return true; }
    // Called on the UI thread whenever that setting changes; the id is for
    // removeAnimationsChangeHandler.
    virtual int addAnimationsChangeHandler(std::function<void()>) { return 0; }
    virtual void removeAnimationsChangeHandler(int) { }
};

} // namespace pictarra::plugins
