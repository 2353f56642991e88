#pragma once

namespace pictarra::plugins {

// Whether see-through pixels of a window show what lies behind it. On X11 that takes a
// compositing manager (the owner of _NET_WM_CM_S<screen>); without one they come out black.
// Windows that want rounded corners then cut their shape out instead.
bool translucentWindowsShowThrough();

} // namespace pictarra::plugins
