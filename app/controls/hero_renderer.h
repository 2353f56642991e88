#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThread>

#include <array>
#include <memory>
#include <optional>

class QOffscreenSurface;

namespace pictarra::app {

// Runs the background's fragment shader with OpenGL into an offscreen framebuffer and reads the
// picture back, on a thread of its own: compiling the shader and drawing never hold up the
// event loop. The context, the compiled program and the thread exist only as long as this
// object; the last one to go hands the driver's memory back (driver_memory.h).
class HeroRenderer : public QObject
{
    Q_OBJECT
public:
    // The six float uniforms, in the shader's order: width, height (of the target, in its
    // pixels), time in seconds, pointer x, pointer y measured from the bottom, 1 light / 0 dark.
    using Uniforms = std::array<float, 6>;
    enum class State { starting, ready, failed };

    // Starts setting up OpenGL and the shader at `shaderPath`. Null when PICTARRA_NO_OPENGL is
    // set, when OpenGL failed before in this process, or when this shader could not be read or
    // compiled before. The file is read once per process.
    static std::unique_ptr<HeroRenderer> start(const QString &shaderPath);
    // Tears the context down on its thread and waits for the thread to end.
    ~HeroRenderer() override;

    State state() const { return m_state; }

    // Asks for a picture, delivered by `rendered`. One is drawn at a time; a request made
    // meanwhile waits, replacing any earlier waiting one, so the latest always gets drawn.
    void request(QSize pixels, const Uniforms &uniforms);

    // Whether PICTARRA_NO_OPENGL turns OpenGL off for the background.
    static bool disabledByEnvironment();

signals:
    void ready();
    void failed();
    void rendered(const QImage &image);

private:
    class Worker;
    struct Request
    {
        QSize pixels;
        Uniforms uniforms;
    };

    explicit HeroRenderer(const QString &shaderPath);
    void send(const Request &request);
    void onSetUp(bool openGl, bool compiled);
    void onRendered(const QImage &image);

    QString m_shaderPath;
    QThread m_thread;
    std::unique_ptr<QOffscreenSurface> m_surface;
    Worker *m_worker = nullptr;
    State m_state = State::starting;
    bool m_busy = false;
    std::optional<Request> m_waiting;
};

} // namespace pictarra::app
