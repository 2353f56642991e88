#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

namespace pictarra::app {

// Runs the background's fragment shader with OpenGL into an offscreen framebuffer and reads the
// picture back. One renderer (context, compiled program) is shared by every background that is
// shown; it goes away when the last of them is hidden, taking the OpenGL context with it.
class HeroRenderer
{
public:
    // The six float uniforms, in the shader's order: width, height (of the target, in its
    // pixels), time in seconds, pointer x, pointer y measured from the bottom, 1 light / 0 dark.
    using Uniforms = std::array<float, 6>;

    // A renderer for the shader file at `shaderPath`, or null when OpenGL cannot be used, the
    // file cannot be read or does not compile, or PICTARRA_NO_OPENGL is set. The file is read
    // once per process, and a shader that failed is not tried again.
    static std::shared_ptr<HeroRenderer> acquire(const QString &shaderPath);

    ~HeroRenderer();
    HeroRenderer(const HeroRenderer &) = delete;
    HeroRenderer &operator=(const HeroRenderer &) = delete;

    // The shader's picture at `pixels`; null when drawing failed.
    QImage render(QSize pixels, const Uniforms &uniforms);

    // Whether PICTARRA_NO_OPENGL turns OpenGL off for the background.
    static bool disabledByEnvironment();

private:
    enum class Created { ok, noOpenGl, badShader };
    HeroRenderer() = default;
    Created create(const QByteArray &fragmentSource);

    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    std::unique_ptr<QOpenGLFramebufferObject> m_framebuffer;
    std::array<int, 6> m_uniformLocations {};
};

} // namespace pictarra::app
