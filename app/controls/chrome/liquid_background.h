#pragma once

#include "app/controls/chrome/backdrop.h"
#include "app/controls/chrome/overhang.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QTimer;
class QWindow;

namespace pictarra::app {

class HeroRenderer;

// The radial gradient shown where the animated background cannot be drawn: centre at alignment
// (0.44, -0.76), radius 1.3 of the shorter side, the theme's three stops.
void paintHeroGradient(QPainter &painter, const QRectF &rect, bool light);

// The animated background behind `child`: the picture of shaders/hero.frag drawn at a reduced
// resolution (with OpenGL, or on the CPU where OpenGL would run there), following the pointer.
// It ticks every 33 ms only while it is shown and its window is on screen (not minimised or
// unmapped by the window manager), animations are enabled for it (setAnimationsEnabled) and the
// desktop allows them (motionPreference); with animations disabled by the desktop it shows the
// still frame at time 12.0. Without the shader (or with PICTARRA_NO_OPENGL) it shows
// paintHeroGradient. Glass inside it blurs its picture.
class LiquidBackground : public QWidget, public BackdropSource, public OverhangHost
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 33;
    static constexpr double kStillTime = 12.0;
    // Target pixels per logical pixel of the gradient shown before the shader's first picture
    // (each way of drawing the shader has its own, HeroRenderer::renderScale).
    static constexpr qreal kRenderScale = 0.5;

    explicit LiquidBackground(QWidget *child = nullptr, QWidget *parent = nullptr);
    // With another shader file than the bundled one.
    LiquidBackground(QWidget *child, const QString &shaderPath, QWidget *parent = nullptr);
    ~LiquidBackground() override;

    // Replaces the child (the old one is deleted).
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    // Whether this background may animate; screens turn it off while their window is hidden.
    void setAnimationsEnabled(bool enabled);
    bool animationsEnabled() const { return m_animationsEnabled; }

    // The state the picture is drawn from. The shader's pictures arrive a moment after they are
    // asked for (OpenGL draws on a thread of its own); until the first one, the gradient shows.
    bool hasShader() const;
    // Whether the shader's picture is drawn on the CPU (no OpenGL driver is in use).
    bool drawsOnCpu() const;
    bool isTicking() const { return m_timer != nullptr; }
    double timeValue() const { return m_time; }
    std::optional<QPointF> smoothedPointer() const { return m_smoothed; }

    QWidget *backdropWidget() override { return this; }
    Picture backdropPicture() override;

signals:
    // A new picture is shown (after a tick, a resize, a theme change).
    void frameChanged();
    // A tick ran: the time and the smoothed pointer moved.
    void ticked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void evaluateTicker();
    void tick();
    void renderFrame();
    void showFrame(const QImage &frame);
    void startRenderer();
    // Follows the pointer over the window and its exposure while the background is shown.
    void watchWindow(bool watch);
    // Shown, and its window on screen: only then is anything drawn or animated.
    bool onScreen() const;
    bool lightTheme() const;
    QSize targetSize() const;

    QString m_shaderPath;
    QWidget *m_child = nullptr;
    std::unique_ptr<HeroRenderer> m_renderer;
    QTimer *m_timer = nullptr;
    // A stopwatch that keeps its elapsed time across stops, as the animation resumes.
    QElapsedTimer m_running;
    qint64 m_elapsedBeforeUs = 0;
    double m_time = kStillTime;
    std::optional<QPointF> m_pointer;
    std::optional<QPointF> m_smoothed;
    bool m_animationsEnabled = true;
    bool m_renderedLight = true;
    bool m_rendererAsked = false;
    QPointer<QWindow> m_watchedWindow;
    // The current picture, at the reduced resolution.
    QImage m_frame;
    quint64 m_frameVersion = 0;
    quint64 m_ticks = 0;
};

} // namespace pictarra::app
