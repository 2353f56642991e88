/*
 * Gives the pre-capture call an empty body: calling it changes nothing.
 */
#include "app/services/window_focus.h"

namespace pictarra::app {

void dismissTrayFlyout() { }

} // namespace pictarra::app
