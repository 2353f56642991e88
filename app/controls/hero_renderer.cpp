#include "app/controls/hero_renderer.h"

#include "app/controls/driver_memory.h"

#include <QFile>
#include <QHash>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QSet>

#include <optional>

namespace pictarra::app {

namespace {

// One triangle that covers the whole target.
const char *const kVertexShader = R"(
attribute highp vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
)";
constexpr GLfloat kCoveringTriangle[] = { -1.f, -1.f, 3.f, -1.f, -1.f, 3.f };

const char *const kUniformNames[6] = { "uWidth",    "uHeight",   "uTime",
                                       "uPointerX", "uPointerY", "uLight" };

// The shader file's text, read once per path for the life of the process; none when unreadable.
std::optional<QByteArray> shaderSource(const QString &path)
{
    static QHash<QString, std::optional<QByteArray>> sources;
    auto it = sources.find(path);
    if (it == sources.end()) {
        QFile file(path);
        std::optional<QByteArray> text;
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll();
        it = sources.insert(path, text);
    }
    return *it;
}

QSet<QString> &failedShaders()
{
    static QSet<QString> failed;
    return failed;
}

bool &openGlFailed()
{
    static bool failed = false;
    return failed;
}

QHash<QString, std::weak_ptr<HeroRenderer>> &liveRenderers()
{
    static QHash<QString, std::weak_ptr<HeroRenderer>> renderers;
    return renderers;
}

int &rendererCount()
{
    static int count = 0;
    return count;
}

} // namespace

bool HeroRenderer::disabledByEnvironment()
{
    return qEnvironmentVariableIntValue("PICTARRA_NO_OPENGL") != 0;
}

std::shared_ptr<HeroRenderer> HeroRenderer::acquire(const QString &shaderPath)
{
    if (disabledByEnvironment() || openGlFailed() || failedShaders().contains(shaderPath))
        return nullptr;
    if (std::shared_ptr<HeroRenderer> live = liveRenderers().value(shaderPath).lock())
        return live;
    const std::optional<QByteArray> source = shaderSource(shaderPath);
    if (!source) {
        failedShaders().insert(shaderPath);
        return nullptr;
    }
    noteMappingsBeforeGraphics();
    std::shared_ptr<HeroRenderer> renderer(new HeroRenderer);
    ++rendererCount();
    switch (renderer->create(*source)) {
    case Created::ok:
        break;
    case Created::noOpenGl:
        openGlFailed() = true;
        return nullptr;
    case Created::badShader:
        failedShaders().insert(shaderPath);
        return nullptr;
    }
    liveRenderers().insert(shaderPath, renderer);
    return renderer;
}

HeroRenderer::Created HeroRenderer::create(const QByteArray &fragmentSource)
{
    m_context = std::make_unique<QOpenGLContext>();
    if (!m_context->create())
        return Created::noOpenGl;
    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->setFormat(m_context->format());
    m_surface->create();
    if (!m_surface->isValid() || !m_context->makeCurrent(m_surface.get()))
        return Created::noOpenGl;
    if (!QOpenGLFramebufferObject::hasOpenGLFramebufferObjects()) {
        m_context->doneCurrent();
        return Created::noOpenGl;
    }
    m_program = std::make_unique<QOpenGLShaderProgram>();
    bool built = m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) &&
        m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource);
    if (built) {
        m_program->bindAttributeLocation("position", 0);
        built = m_program->link();
    }
    if (built) {
        for (int i = 0; i < 6; ++i)
            m_uniformLocations[size_t(i)] = m_program->uniformLocation(kUniformNames[i]);
    }
    m_context->doneCurrent();
    return built ? Created::ok : Created::badShader;
}

HeroRenderer::~HeroRenderer()
{
    if (m_context && m_surface && m_surface->isValid() && m_context->makeCurrent(m_surface.get())) {
        m_framebuffer.reset();
        m_program.reset();
        m_context->doneCurrent();
    }
    m_framebuffer.reset();
    m_program.reset();
    m_context.reset();
    m_surface.reset();
    if (--rendererCount() == 0)
        releaseGraphicsDriverMemory();
}

QImage HeroRenderer::render(QSize pixels, const Uniforms &uniforms)
{
    if (pixels.isEmpty() || !m_context->makeCurrent(m_surface.get()))
        return {};
    if (!m_framebuffer || m_framebuffer->size() != pixels) {
        m_framebuffer.reset();
        m_framebuffer = std::make_unique<QOpenGLFramebufferObject>(pixels);
        if (!m_framebuffer->isValid()) {
            m_framebuffer.reset();
            m_context->doneCurrent();
            return {};
        }
    }
    QOpenGLFunctions *gl = m_context->functions();
    m_framebuffer->bind();
    gl->glViewport(0, 0, pixels.width(), pixels.height());
    gl->glDisable(GL_BLEND);
    m_program->bind();
    for (int i = 0; i < 6; ++i) {
        if (m_uniformLocations[size_t(i)] >= 0)
            m_program->setUniformValue(m_uniformLocations[size_t(i)], uniforms[size_t(i)]);
    }
    m_program->enableAttributeArray(0);
    m_program->setAttributeArray(0, GL_FLOAT, kCoveringTriangle, 2);
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    m_program->disableAttributeArray(0);
    m_program->release();
    QImage image = m_framebuffer->toImage();
    m_framebuffer->release();
    m_context->doneCurrent();
    return image;
}

} // namespace pictarra::app
