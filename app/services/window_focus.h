#pragma once

namespace pictarra::app {

// Closes the tray icon's pop-up before a capture so it is not frozen into the picture. X11 trays
// close their menus on the click that triggers the capture, so there is nothing to force here;
// the caller's short wait still lets the pop-up unmap before the grab.
void dismissTrayFlyout();

} // namespace pictarra::app
