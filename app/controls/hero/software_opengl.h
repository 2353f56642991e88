#pragma once

#include <QByteArray>

namespace pictarra::app {

// Whether this machine's OpenGL would run on the CPU (Mesa's llvmpipe or softpipe), as far as can
// be told without an OpenGL context: making one maps the driver's libraries, tens of MiB that
// stay mapped for the rest of the process. True when software rendering is asked for in the
// environment, when there is no graphics device node, or when the X server offers no direct
// rendering (Xvfb, VNC servers, a remote display). Worked out once per process.
bool openGlRunsOnCpu();

// Whether a context's GL_RENDERER names a software rasteriser.
bool isSoftwareRenderer(const QByteArray &glRenderer);

// PICTARRA_BACKGROUND_OPENGL=1 draws the background with OpenGL even where it runs on the CPU
// (to compare the two).
bool openGlForcedByEnvironment();

} // namespace pictarra::app
