/*
 * Maps each view to a fixed lowercase name; the strings are literals, so callers never free them.
 */
#include "app/view.h"

namespace pictarra::app {

const char *viewName(View view)
{
    switch (view) {
    case View::home:
        return "home";
    case View::settings:
        return "settings";
    case View::preferences:
        return "preferences";
    case View::capture:
        return "capture";
    case View::overlay:
        return "overlay";
    case View::recording:
        return "recording";
    case View::about:
        return "about";
    case View::help:
        return "help";
    case View::profile:
        return "profile";
    }
    // Reached only by a value outside the enumeration, which then counts as home.
    return "home";
}

} // namespace pictarra::app
