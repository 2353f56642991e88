/*
 * Draws a fragment shader offscreen with OpenGL on a thread of its own and delivers the pictures
 * as images. start turns away what has already failed in this process, then posts setUp to the
 * worker; onSetUp receives the result and either opens the way for requests or records the
 * failure. At most one picture is being drawn at a time, with at most one more request waiting
 * behind it. The failure records and the request state are used on the owner's side, while the
 * context, program and framebuffer belong to the worker's thread.
 */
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

namespace pictarra::app {

namespace {

// One triangle that covers the whole target.
const char *const kVertexShader = R"(
attribute highp vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
)";
// One oversized triangle does the work of two: it reaches to 3 on both axes, and the part outside
// the -1 to 1 square is clipped away.
constexpr GLfloat kCoveringTriangle[] = { -1.f, -1.f, 3.f, -1.f, -1.f, 3.f };

// The index ties three things together: the name here, its entry in m_locations and its value in
// Uniforms. Reordering one alone would feed the shader wrong values.
const char *const kUniformNames[6] = { "uWidth",    "uHeight",   "uTime",
                                       "uPointerX", "uPointerY", "uLight" };

// The shader file's text, read once per path for the life of the process; none when unreadable.
std::optional<QByteArray> shaderSource(const QString &path)
{
    // The empty result of a failed read is remembered as well, so a path is opened once at most.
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

// Paths that could not be read or did not compile; start turns them away for the rest of the
// process.
QSet<QString> &failedShaders()
{
    static QSet<QString> failed;
    return failed;
}

// Unlike a failed shader, this bars every later start, whatever its path.
bool &openGlFailed()
{
    static bool failed = false;
    return failed;
}

// Raised in the constructor and lowered in the destructor, without a lock, so both must run on the
// same thread.
int &liveRenderers()
{
    static int count = 0;
    return count;
}

} // namespace

// Everything that touches OpenGL, on the renderer's thread.
class HeroRenderer::Worker : public QObject
{
public:
    explicit Worker(QOffscreenSurface *surface)
        : m_surface(surface)
    { }

    // Context and program; (OpenGL works, the shader compiled).
    std::pair<bool, bool> setUp(const QByteArray &fragmentSource)
    {
        m_context = std::make_unique<QOpenGLContext>();
        // The context takes the format the surface really got, since the two must be compatible
        // for makeCurrent to work.
        m_context->setFormat(m_surface->format());
        if (!m_context->create() || !m_context->makeCurrent(m_surface))
            return { false, false };
        if (!QOpenGLFramebufferObject::hasOpenGLFramebufferObjects()) {
            m_context->doneCurrent();
            return { false, false };
        }
        m_program = std::make_unique<QOpenGLShaderProgram>();
        // The fragment shader is not compiled if the vertex shader fails, and a failure in either
        // skips the link.
        bool built = m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) &&
            m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource);
        if (built) {
            // Has to precede link, which fixes the locations; slot 0 is the one render fills.
            m_program->bindAttributeLocation("position", 0);
            built = m_program->link();
        }
        if (built) {
            for (int i = 0; i < 6; ++i)
                m_locations[size_t(i)] = m_program->uniformLocation(kUniformNames[i]);
        }
        m_context->doneCurrent();
        // The first value is true even if the shader did not build, so that the owner bars this
        // shader and not OpenGL as a whole.
        return { true, built };
    }

    // Returns a null image on failure, and the owner needs that answer too: without it the busy
    // flag would stay set. Each way out after makeCurrent releases the context again.
    QImage render(QSize pixels, const Uniforms &uniforms)
    {
        if (!m_context || !m_program || pixels.isEmpty() || !m_context->makeCurrent(m_surface))
            return {};
        // Reallocates only when the size changes, as in a window resize; at a steady size the same
        // framebuffer serves picture after picture.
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
        // The viewport does not follow the framebuffer's size by itself, so it is set for each
        // picture.
        gl->glViewport(0, 0, pixels.width(), pixels.height());
        gl->glDisable(GL_BLEND);
        m_program->bind();
        for (int i = 0; i < 6; ++i) {
            // Location -1 marks a uniform that the linked program does not have.
            if (m_locations[size_t(i)] >= 0)
                m_program->setUniformValue(m_locations[size_t(i)], uniforms[size_t(i)]);
        }
        m_program->enableAttributeArray(0);
        // Two floats per corner, read straight from the constant array when drawing, so no vertex
        // buffer has to be made or freed.
        m_program->setAttributeArray(0, GL_FLOAT, kCoveringTriangle, 2);
        gl->glDrawArrays(GL_TRIANGLES, 0, 3);
        m_program->disableAttributeArray(0);
        m_program->release();
        // Must come before the context is released, as it reads the pixels back from OpenGL.
        QImage image = m_framebuffer->toImage();
        m_framebuffer->release();
        m_context->doneCurrent();
        // Opaque pixels in the painter's native format scale fastest.
        if (!image.isNull() && image.format() != QImage::Format_RGB32)
            image.convertTo(QImage::Format_RGB32);
        return image;
    }

    void tearDown()
    {
        // Frees the framebuffer and program while their context is current; the resets after this
        // block find empty pointers then, and do the work only when makeCurrent failed. The
        // context goes last because the other two were made in it.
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
    // Borrowed from the owner, which keeps the surface until this worker is deleted.
    QOffscreenSurface *m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    std::unique_ptr<QOpenGLFramebufferObject> m_framebuffer;
    std::array<int, 6> m_locations {};
};

bool HeroRenderer::disabledByEnvironment()
{
    return qEnvironmentVariableIntValue("PICTARRA_NO_OPENGL") != 0;
}

std::unique_ptr<HeroRenderer> HeroRenderer::start(const QString &shaderPath)
{
    if (disabledByEnvironment() || openGlFailed() || failedShaders().contains(shaderPath))
        return nullptr;
    const std::optional<QByteArray> source = shaderSource(shaderPath);
    if (!source) {
        failedShaders().insert(shaderPath);
        return nullptr;
    }
    // Notes the mapped files while no context of this renderer exists yet, so that what the driver
    // brings in can be told apart later.
    noteMappingsBeforeGraphics();
    std::unique_ptr<HeroRenderer> renderer(new HeroRenderer(shaderPath));
    // Returning here destroys the renderer, whose destructor still runs a full teardown; the
    // worker accepts that with no context made.
    if (!renderer->m_surface->isValid()) {
        openGlFailed() = true;
        return nullptr;
    }
    HeroRenderer *owner = renderer.get();
    Worker *worker = renderer->m_worker;
    // The text is copied into the call, since source ends with this function while setUp runs
    // later on the other thread. The reply is queued, so ready or failed cannot fire before start
    // has returned.
    QMetaObject::invokeMethod(worker, [owner, worker, text = *source] {
        const auto [openGl, compiled] = worker->setUp(text);
        QMetaObject::invokeMethod(
            owner, [owner, openGl, compiled] { owner->onSetUp(openGl, compiled); },
            Qt::QueuedConnection);
    });
    return renderer;
}

HeroRenderer::HeroRenderer(const QString &shaderPath)
    : m_shaderPath(shaderPath)
    , m_surface(std::make_unique<QOffscreenSurface>())
{
    ++liveRenderers();
    // The surface is made here, on the GUI thread as Qt asks; the context lives on the thread.
    m_surface->create();
    m_thread.setObjectName(QStringLiteral("pictarra-background"));
    m_worker = new Worker(m_surface.get());
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

HeroRenderer::~HeroRenderer()
{
    // The blocking call lets pictures already queued finish and frees the OpenGL objects on the
    // thread that made them. Only then may the thread quit and the worker be deleted.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->tearDown(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    // Its thread has ended: nothing runs in the worker any more.
    delete m_worker;
    // Freed ahead of the automatic member cleanup, so that nothing of the last renderer is left
    // when its driver memory is handed back.
    m_surface.reset();
    if (--liveRenderers() == 0)
        releaseGraphicsDriverMemory();
}

void HeroRenderer::onSetUp(bool openGl, bool compiled)
{
    if (!openGl || !compiled) {
        // Neither comes back within this process: do not try again.
        if (!openGl)
            openGlFailed() = true;
        else
            failedShaders().insert(m_shaderPath);
        // The failure is recorded above before the signal goes out, so a slot that calls start
        // again gets null at once.
        m_state = State::failed;
        emit failed();
        return;
    }
    m_state = State::ready;
    emit ready();
}

void HeroRenderer::request(QSize pixels, const Uniforms &uniforms)
{
    if (m_state != State::ready)
        return;
    // Keeps just the newest request: during a drag, positions that come while a picture is drawn
    // overwrite one another and the last is drawn next.
    if (m_busy) {
        m_waiting = Request { pixels, uniforms };
        return;
    }
    send({ pixels, uniforms });
}

void HeroRenderer::send(const Request &request)
{
    // Set before posting and cleared in onRendered, which makes send the one place where a picture
    // is begun.
    m_busy = true;
    HeroRenderer *owner = this;
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [owner, worker, request] {
        QImage image = worker->render(request.pixels, request.uniforms);
        QMetaObject::invokeMethod(
            owner, [owner, image = std::move(image)] { owner->onRendered(image); },
            Qt::QueuedConnection);
    });
}

void HeroRenderer::onRendered(const QImage &image)
{
    m_busy = false;
    // Copied out and cleared first, because send sets the busy flag again and later requests need
    // the empty slot. Sending before the signal keeps a slot's own request from starting a second
    // picture alongside.
    if (m_waiting) {
        const Request next = *m_waiting;
        m_waiting.reset();
        send(next);
    }
    if (!image.isNull())
        emit rendered(image);
}

} // namespace pictarra::app
