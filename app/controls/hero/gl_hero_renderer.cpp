/*
 * Splits the work between an owner on the GUI thread and a worker on a private thread, which reach
 * each other through calls posted to their event loops. Set-up is posted first and its outcome
 * returns to onSetUp; from then on a request passes through send to the worker's render, and the
 * image returns through onRendered. The busy flag and the waiting request are touched on the
 * owner's side alone, so they need no lock. Destruction runs tearDown on the worker's thread
 * before that thread and the surface go.
 */
#include "app/controls/hero/gl_hero_renderer.h"

#include "app/controls/hero/driver_memory.h"
#include "app/controls/hero/software_opengl.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

namespace pictarra::app {

namespace {

// One triangle that covers the whole target.
const char *const kVertexShader = R"(
attribute highp vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
)";
// The corners (-1,-1), (3,-1) and (-1,3) enclose the clip square from -1 to 1: its far corner
// (1,1) lies just on the slanted edge, where x + y = 2.
constexpr GLfloat kCoveringTriangle[] = { -1.f, -1.f, 3.f, -1.f, -1.f, 3.f };

// Same order as the Uniforms array: the value at index i is sent to the name at index i.
const char *const kUniformNames[6] = { "uWidth",    "uHeight",   "uTime",
                                       "uPointerX", "uPointerY", "uLight" };

// Counts living renderers, so that driver memory is not paged out under another one's context. It
// has no lock: renderers must be made and destroyed on one thread.
int &liveRenderers()
{
    static int count = 0;
    return count;
}

} // namespace

// Everything that touches OpenGL, on the renderer's thread.
class GlHeroRenderer::Worker : public QObject
{
public:
    explicit Worker(QOffscreenSurface *surface)
        : m_surface(surface)
    { }

    Outcome setUp(const QByteArray &fragmentSource, bool refuseSoftware)
    {
        m_context = std::make_unique<QOpenGLContext>();
        m_context->setFormat(m_surface->format());
        if (!m_context->create() || !m_context->makeCurrent(m_surface))
            return Outcome::noOpenGl;
        // This query needs a current context, so it cannot move above makeCurrent.
        if (!QOpenGLFramebufferObject::hasOpenGLFramebufferObjects()) {
            m_context->doneCurrent();
            return Outcome::noOpenGl;
        }
        if (refuseSoftware) {
            const auto *renderer = reinterpret_cast<const char *>(
                m_context->functions()->glGetString(GL_RENDERER));
            if (renderer && isSoftwareRenderer(QByteArray(renderer))) {
                m_context->doneCurrent();
                return Outcome::softwareRasteriser;
            }
        }
        m_program = std::make_unique<QOpenGLShaderProgram>();
        bool built = m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) &&
            m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource);
        if (built) {
            // A bound location takes effect at the next link, so this must come first; render
            // feeds the triangle through slot 0.
            m_program->bindAttributeLocation("position", 0);
            built = m_program->link();
        }
        if (built) {
            // A uniform the shader does not use has location -1, which render skips.
            for (int i = 0; i < 6; ++i)
                m_locations[size_t(i)] = m_program->uniformLocation(kUniformNames[i]);
        }
        m_context->doneCurrent();
        return built ? Outcome::ready : Outcome::notCompiled;
    }

    QImage render(QSize pixels, const Uniforms &uniforms)
    {
        if (!m_context || !m_program || pixels.isEmpty() || !m_context->makeCurrent(m_surface))
            return {};
        // The framebuffer is kept between pictures of one size. On a change the old one goes
        // first, so that the two never take up memory together.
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
        // Nothing clears the reused framebuffer: with blending off, the covering triangle
        // overwrites the whole of the last picture.
        gl->glDisable(GL_BLEND);
        m_program->bind();
        for (int i = 0; i < 6; ++i) {
            if (m_locations[size_t(i)] >= 0)
                m_program->setUniformValue(m_locations[size_t(i)], uniforms[size_t(i)]);
        }
        m_program->enableAttributeArray(0);
        m_program->setAttributeArray(0, GL_FLOAT, kCoveringTriangle, 2);
        gl->glDrawArrays(GL_TRIANGLES, 0, 3);
        m_program->disableAttributeArray(0);
        m_program->release();
        // Reading back waits for the drawing to finish and turns the rows top-down, as QImage
        // holds them.
        QImage image = m_framebuffer->toImage();
        m_framebuffer->release();
        m_context->doneCurrent();
        // Opaque pixels in the painter's native format scale fastest.
        if (!image.isNull() && image.format() != QImage::Format_RGB32)
            image.convertTo(QImage::Format_RGB32);
        return image;
    }

    // OpenGL objects are freed with their context current. If it cannot be made current, the
    // second round of resets still drops them before the context itself.
    void tearDown()
    {
        if (m_context && m_context->makeCurrent(m_surface)) {
            m_framebuffer.reset();
            m_program.reset();
            m_context->doneCurrent();
        }
        m_framebuffer.reset();
        m_program.reset();
        m_context.reset();
    }

private:
    QOffscreenSurface *m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    std::unique_ptr<QOpenGLFramebufferObject> m_framebuffer;
    std::array<int, 6> m_locations {};
};

std::unique_ptr<GlHeroRenderer> GlHeroRenderer::start(const QByteArray &fragmentSource,
                                                      bool refuseSoftware)
{
    // Must run before setUp creates a context, or the driver's files would count as mapped earlier
    // and would not be released.
    noteMappingsBeforeGraphics();
    std::unique_ptr<GlHeroRenderer> renderer(new GlHeroRenderer);
    if (!renderer->m_surface->isValid())
        return nullptr;
    GlHeroRenderer *owner = renderer.get();
    Worker *worker = renderer->m_worker;
    // The raw pointers hold while this runs: the destructor waits for a tearDown queued behind it,
    // and Qt discards a reply still pending for a destroyed owner.
    QMetaObject::invokeMethod(worker, [owner, worker, fragmentSource, refuseSoftware] {
        const Outcome outcome = worker->setUp(fragmentSource, refuseSoftware);
        QMetaObject::invokeMethod(
            owner, [owner, outcome] { owner->onSetUp(outcome); }, Qt::QueuedConnection);
    });
    return renderer;
}

GlHeroRenderer::GlHeroRenderer()
    : m_surface(std::make_unique<QOffscreenSurface>())
{
    ++liveRenderers();
    // The surface is made here, on the GUI thread as Qt asks; the context lives on the thread.
    m_surface->create();
    m_thread.setObjectName(QStringLiteral("pictarra-background"));
    m_worker = new Worker(m_surface.get());
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

GlHeroRenderer::~GlHeroRenderer()
{
    // Waits for queued work and then the teardown. Called from the worker's own thread, this would
    // deadlock.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->tearDown(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    // Its thread has ended: nothing runs in the worker any more.
    delete m_worker;
    // Members are destroyed after this body, so the surface is let go by hand to be gone before
    // the driver's memory is released.
    m_surface.reset();
    if (--liveRenderers() == 0)
        releaseGraphicsDriverMemory();
}

void GlHeroRenderer::onSetUp(Outcome outcome)
{
    // Stored before the state changes, because a slot on failed reads outcome().
    m_outcome = outcome;
    setState(outcome == Outcome::ready ? State::ready : State::failed);
}

void GlHeroRenderer::request(QSize pixels, const Uniforms &uniforms)
{
    if (state() != State::ready)
        return;
    // If B and then C arrive while A is being drawn, C replaces B and B is never drawn.
    if (m_busy) {
        m_waiting = Request { pixels, uniforms };
        return;
    }
    send({ pixels, uniforms });
}

void GlHeroRenderer::send(const Request &request)
{
    m_busy = true;
    GlHeroRenderer *owner = this;
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [owner, worker, request] {
        QImage image = worker->render(request.pixels, request.uniforms);
        QMetaObject::invokeMethod(
            owner, [owner, image = std::move(image)] { owner->onRendered(image); },
            Qt::QueuedConnection);
    });
}

void GlHeroRenderer::onRendered(const QImage &image)
{
    m_busy = false;
    // The next request goes out before the signal, so the worker draws on while slots run, and a
    // request made from a slot waits its turn.
    if (m_waiting) {
        const Request next = *m_waiting;
        m_waiting.reset();
        send(next);
    }
    // A null image means drawing failed: it has cleared the busy flag above, but is not passed on.
    if (!image.isNull())
        emit rendered(image);
}

} // namespace pictarra::app
