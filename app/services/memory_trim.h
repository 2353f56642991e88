#pragma once

namespace pictarra::app {

// Hands memory the process no longer uses back to the system: free heap pages and Qt's pixmap
// cache at once, and the pixel buffers of hidden windows once the program has rested 20 s more
// (each trim starts that wait again). The result is not checked; trimming is best effort.
void trimWorkingSet();

// Shrinks the pixel buffer (backing store) of every hidden top-level window to nothing: a hidden
// full-screen cover would otherwise keep a monitor's worth of pixels. A window shown again gets a
// buffer of its size and is painted whole, as on its first show.
void releaseHiddenWindowBuffers();

} // namespace pictarra::app
