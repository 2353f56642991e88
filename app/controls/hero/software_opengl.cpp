#include "app/controls/hero/software_opengl.h"

#include "plugins/x11/xcb_util.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace pictarra::app {

namespace {

bool softwareAskedFor()
{
    const QByteArray always = qgetenv("LIBGL_ALWAYS_SOFTWARE").trimmed().toLower();
    if (!always.isEmpty() && always != "0" && always != "false")
        return true;
    const QByteArray gallium = qgetenv("GALLIUM_DRIVER").trimmed().toLower();
    return gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swr";
}

// A kernel graphics driver shows itself as a DRM node (Mesa's and most others) or, for
// NVIDIA's own driver, as its control device.
bool hasGraphicsDevice()
{
    const QStringList nodes = QDir(QStringLiteral("/dev/dri"))
                                  .entryList({ QStringLiteral("renderD*"), QStringLiteral("card*") },
                                             QDir::System | QDir::Files | QDir::Readable);
    return !nodes.isEmpty() || QFileInfo::exists(QStringLiteral("/dev/nvidiactl"));
}

bool hasExtension(xcb_connection_t *c, const char *name)
{
    const auto cookie = xcb_query_extension(c, uint16_t(std::strlen(name)), name);
    const plugins::x11::Reply<xcb_query_extension_reply_t> reply(
        xcb_query_extension_reply(c, cookie, nullptr));
    return reply && reply->present;
}

// Without DRI the client cannot reach the graphics device through the X server: GLX falls back
// to software (or to indirect rendering, drawn by the server's own software renderer).
bool xServerRendersDirectly()
{
    xcb_connection_t *c = plugins::x11::connection();
    if (!c)
        return true; // not on X11: the device nodes tell
    return hasExtension(c, "DRI3") || hasExtension(c, "DRI2");
}

} // namespace

bool openGlRunsOnCpu()
{
    static const bool software = softwareAskedFor() || !hasGraphicsDevice() ||
        !xServerRendersDirectly();
    return software;
}

bool isSoftwareRenderer(const QByteArray &glRenderer)
{
    const QByteArray name = glRenderer.toLower();
    for (const char *software : { "llvmpipe", "softpipe", "software rasterizer", "swrast" }) {
        if (name.contains(software))
            return true;
    }
    return false;
}

bool openGlForcedByEnvironment()
{
    return qEnvironmentVariableIntValue("PICTARRA_BACKGROUND_OPENGL") != 0;
}

} // namespace pictarra::app
