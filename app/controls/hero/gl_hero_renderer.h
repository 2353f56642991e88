#pragma once

#include "app/controls/hero/hero_renderer.h"

#include <QThread>

#include <optional>

class QOffscreenSurface;

namespace pictarra::app {

// Runs the background's fragment shader with OpenGL into an offscreen framebuffer and reads the
// picture back, on a thread of its own: compiling the shader and drawing never hold up the
// event loop. The context, the compiled program and the thread exist only as long as this
// object; the last one to go hands the driver's memory back (driver_memory.h).
class GlHeroRenderer : public HeroRenderer
{
    Q_OBJECT
public:
    // How set-up ended.
    enum class Outcome { ready, noOpenGl, notCompiled, softwareRasteriser };

    // Starts setting up OpenGL and the shader text. Null when no offscreen surface can be made.
    // With `refuseSoftware`, a context that a software rasteriser draws ends the set-up
    // (Outcome::softwareRasteriser): the caller has a cheaper way.
    static std::unique_ptr<GlHeroRenderer> start(const QByteArray &fragmentSource,
                                                 bool refuseSoftware);
    // Tears the context down on its thread and waits for the thread to end.
    ~GlHeroRenderer() override;

    qreal renderScale() const override { return 0.5; }
    bool drawsOnCpu() const override { return false; }
    void request(QSize pixels, const Uniforms &uniforms) override;

    std::optional<Outcome> outcome() const { return m_outcome; }

private:
    class Worker;
    struct Request
    {
        QSize pixels;
        Uniforms uniforms;
    };

    GlHeroRenderer();
    void send(const Request &request);
    void onSetUp(Outcome outcome);
    void onRendered(const QImage &image);

    QThread m_thread;
    std::unique_ptr<QOffscreenSurface> m_surface;
    Worker *m_worker = nullptr;
    std::optional<Outcome> m_outcome;
    bool m_busy = false;
    std::optional<Request> m_waiting;
};

} // namespace pictarra::app
