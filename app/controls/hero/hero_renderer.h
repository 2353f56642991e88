#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <array>
#include <memory>

namespace pictarra::app {

// Draws the background's picture (the fragment shader's) on request. Two ways: with OpenGL
// into an offscreen framebuffer on a thread of its own, where the machine has a graphics
// driver; or on the CPU (hero_picture.h), where OpenGL would itself run on the CPU through a
// software rasteriser, which costs more and keeps a large driver loaded for good.
class HeroRenderer : public QObject
{
    Q_OBJECT
public:
    // The six float uniforms, in the shader's order: width, height (of the target, in its
    // pixels), time in seconds, pointer x, pointer y measured from the bottom, 1 light / 0 dark.
    using Uniforms = std::array<float, 6>;
    enum class State { starting, ready, failed };

    // Starts a renderer for the shader at `shaderPath`; `ready` or `failed` follows from the
    // event loop. Null when PICTARRA_NO_OPENGL is set, or when this shader could not be read or
    // compiled before, or OpenGL failed before and the picture has no CPU form.
    static std::unique_ptr<HeroRenderer> start(const QString &shaderPath);
    ~HeroRenderer() override = default;

    State state() const { return m_state; }

    // Target pixels per logical pixel: the picture is soft, a reduced one scales up unseen.
    virtual qreal renderScale() const = 0;
    // Every how many ticks of the animation a new picture is drawn.
    virtual int ticksPerFrame() const { return 1; }
    // Whether the picture is drawn on the CPU rather than with OpenGL.
    virtual bool drawsOnCpu() const = 0;

    // Asks for a picture, delivered by `rendered` (at once or a moment later). While one is being
    // drawn, a request waits, replacing any earlier waiting one, so the latest always gets drawn.
    virtual void request(QSize pixels, const Uniforms &uniforms) = 0;

    // Whether PICTARRA_NO_OPENGL turns the shader off for the background (the still gradient).
    static bool disabledByEnvironment();

signals:
    void ready();
    void failed();
    void rendered(const QImage &image);

protected:
    HeroRenderer() = default;
    void setState(State state);

private:
    State m_state = State::starting;
};

} // namespace pictarra::app
