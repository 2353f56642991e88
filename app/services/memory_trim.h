#pragma once

namespace pictarra::app {

// Hands memory the process no longer uses back to the system: free heap pages and Qt's pixmap
// cache. The result is not checked; trimming is best effort.
void trimWorkingSet();

} // namespace pictarra::app
