#include "app/controls/chrome/liquid_background.h"

#include "app/controls/hero/hero_renderer.h"
#include "app/theme/motion_preference.h"
#include "app/theme/theme_brightness.h"
#include "app/theme/vesper_palette.h"
#include "plugins/assets/asset_path.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace pictarra::app {

namespace {

// Fewer rows than Qt's raster engine shares out among threads.
constexpr int kPaintBandRows = 64;

quint64 nextFrameVersion()
{
    static quint64 counter = 0;
    return ++counter;
}

} // namespace

void paintHeroGradient(QPainter &painter, const QRectF &rect, bool light)
{
    const QPointF centre(rect.left() + rect.width() * (1 + 0.44) / 2,
                         rect.top() + rect.height() * (1 - 0.76) / 2);
    QRadialGradient gradient(centre, 1.3 * qMin(rect.width(), rect.height()));
    const QRgb stops[2][3] = { { 0xFF063947, 0xFF04141A, 0xFF020C0F },
                               { 0xFFC2E1F6, 0xFFEEF6FC, 0xFFDDEEFA } };
    const QRgb *theme = stops[light ? 1 : 0];
    gradient.setColorAt(0, QColor::fromRgba(theme[0]));
    gradient.setColorAt(0.55, QColor::fromRgba(theme[1]));
    gradient.setColorAt(1, QColor::fromRgba(theme[2]));
    painter.fillRect(rect, gradient);
}

LiquidBackground::LiquidBackground(QWidget *child, QWidget *parent)
    : LiquidBackground(child, plugins::assetPath(QStringLiteral("shaders/hero.frag")), parent)
{ }

LiquidBackground::LiquidBackground(QWidget *child, const QString &shaderPath, QWidget *parent)
    : QWidget(parent)
    , m_shaderPath(shaderPath)
{
    // Every pixel is painted here: nothing behind needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setChild(child);
    connect(&motionPreference(), &MotionPreference::changed, this, [this] { evaluateTicker(); });
    connect(&appBrightness(), &AppBrightness::changed, this, [this] {
        if (lightTheme() != m_renderedLight)
            renderFrame();
    });
}

LiquidBackground::~LiquidBackground()
{
    watchWindow(false);
    delete m_timer;
    m_timer = nullptr;
    m_renderer.reset();
}

bool LiquidBackground::hasShader() const
{
    return m_renderer && m_renderer->state() == HeroRenderer::State::ready;
}

bool LiquidBackground::drawsOnCpu() const
{
    return hasShader() && m_renderer->drawsOnCpu();
}

bool LiquidBackground::onScreen() const
{
    // A window that the window manager minimised or unmapped is still "visible" to its widgets.
    const QWindow *handle = window()->windowHandle();
    return isVisible() && handle && handle->isExposed() &&
        !(handle->windowStates() & Qt::WindowMinimized);
}

void LiquidBackground::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    delete m_child;
    m_child = child;
    if (m_child)
        layout()->addWidget(m_child);
}

void LiquidBackground::setAnimationsEnabled(bool enabled)
{
    if (enabled == m_animationsEnabled)
        return;
    m_animationsEnabled = enabled;
    evaluateTicker();
}

bool LiquidBackground::lightTheme() const
{
    return VesperPalette::of(this).isLight;
}

QSize LiquidBackground::targetSize() const
{
    const qreal scale = m_renderer ? m_renderer->renderScale() : kRenderScale;
    return QSize(qMax(1, int(std::ceil(width() * scale))),
                 qMax(1, int(std::ceil(height() * scale))));
}

void LiquidBackground::evaluateTicker()
{
    const bool disabled = motionPreference().animationsDisabled();
    const bool shouldRun = hasShader() && !disabled && m_animationsEnabled && onScreen();
    if (shouldRun && !m_timer) {
        m_running.start();
        m_timer = new QTimer(this);
        m_timer->setInterval(kTickMs);
        connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer->start();
    } else if (!shouldRun && m_timer) {
        delete m_timer;
        m_timer = nullptr;
        m_pointer.reset();
        if (m_running.isValid()) {
            m_elapsedBeforeUs += m_running.nsecsElapsed() / 1000;
            m_running.invalidate();
        }
        if (disabled) {
            m_time = kStillTime;
            renderFrame();
        }
    }
}

void LiquidBackground::tick()
{
    const QPointF target = m_pointer.value_or(QPointF(width() / 2.0, height() / 2.0));
    if (!m_smoothed)
        m_smoothed = target;
    else
        m_smoothed = *m_smoothed + (target - *m_smoothed) * 0.1;
    const qint64 elapsedUs =
        m_elapsedBeforeUs + (m_running.isValid() ? m_running.nsecsElapsed() / 1000 : 0);
    m_time = double(elapsedUs) / 1'000'000.0;
    emit ticked();
    if (++m_ticks % qMax(1, m_renderer ? m_renderer->ticksPerFrame() : 1) == 0)
        renderFrame();
}

void LiquidBackground::renderFrame()
{
    m_renderedLight = lightTheme();
    if (!onScreen()) {
        m_frame = QImage();
        return;
    }
    if (hasShader()) {
        const QSize target = targetSize();
        const qreal sx = target.width() / qreal(qMax(1, width()));
        const qreal sy = target.height() / qreal(qMax(1, height()));
        const QPointF pointer = m_smoothed.value_or(QPointF(width() / 2.0, height() / 2.0));
        m_renderer->request(target,
                            { float(target.width()), float(target.height()), float(m_time),
                              float(pointer.x() * sx), float(target.height() - pointer.y() * sy),
                              m_renderedLight ? 1.f : 0.f });
        return;
    }
    // The gradient, at the same reduced size, is what glass panels blur.
    QImage gradient(targetSize(), QImage::Format_RGB32);
    QPainter p(&gradient);
    paintHeroGradient(p, QRectF(gradient.rect()), m_renderedLight);
    p.end();
    showFrame(gradient);
}

void LiquidBackground::showFrame(const QImage &frame)
{
    if (!onScreen())
        return;
    m_frame = frame;
    m_frameVersion = nextFrameVersion();
    update();
    emit frameChanged();
}

void LiquidBackground::startRenderer()
{
    if (m_renderer)
        return;
    if (!onScreen()) {
        // Asked again by the next paint on screen.
        m_rendererAsked = false;
        return;
    }
    m_renderer = HeroRenderer::start(m_shaderPath);
    if (!m_renderer)
        return;
    connect(m_renderer.get(), &HeroRenderer::rendered, this, &LiquidBackground::showFrame);
    connect(m_renderer.get(), &HeroRenderer::ready, this, [this] {
        renderFrame();
        evaluateTicker();
    });
    connect(m_renderer.get(), &HeroRenderer::failed, this, [this] {
        // Not from inside the renderer's own signal: it ends its thread on the way out. What
        // failed is not tried again; another way of drawing may be left (or the gradient).
        QTimer::singleShot(0, this, [this] {
            if (m_renderer && m_renderer->state() == HeroRenderer::State::failed) {
                m_renderer.reset();
                startRenderer();
            }
        });
    });
}

BackdropSource::Picture LiquidBackground::backdropPicture()
{
    if (m_frame.isNull() && isVisible()) {
        QImage gradient(targetSize(), QImage::Format_RGB32);
        QPainter p(&gradient);
        paintHeroGradient(p, QRectF(gradient.rect()), lightTheme());
        p.end();
        m_frame = gradient;
        m_frameVersion = nextFrameVersion();
    }
    if (m_frame.isNull())
        return {};
    return { m_frame, QPointF(0, 0), m_frame.width() / qreal(qMax(1, width())), m_frameVersion };
}

void LiquidBackground::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (!hasShader() || m_frame.isNull()) {
        // Drawn at full resolution: the gradient has hard-to-hide banding when scaled up.
        paintHeroGradient(p, QRectF(rect()), lightTheme());
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Glass covers the picture under it with a blurred copy of its own: scaling the picture
        // up there is wasted (a window's panels and bar take most of it).
        QRegion area = event->region();
        for (const QWidget *w : findChildren<QWidget *>()) {
            if (const auto *glass = dynamic_cast<const OpaqueGlass *>(w)) {
                const QRegion covered = glass->opaqueRegion();
                if (!covered.isEmpty())
                    area -= covered.translated(w->mapTo(this, QPoint(0, 0)));
            }
        }
        // In bands of rows: Qt hands a scaled drawing of more rows to helper threads, and
        // waking them costs more than scaling this picture takes.
        for (const QRect &part : area) {
            for (int top = part.top(); top <= part.bottom(); top += kPaintBandRows) {
                p.setClipRect(QRect(part.left(), top, part.width(),
                                    qMin(kPaintBandRows, part.bottom() + 1 - top)));
                p.drawImage(QRectF(rect()), m_frame);
            }
        }
        p.setClipping(false);
    }
    paintOverhangs(p, this);
    // The shader's picture replaces the gradient once OpenGL is ready. Setting it up starts
    // after the window has painted: the first set-up in a process loads the driver.
    if (!m_renderer && !m_rendererAsked && onScreen()) {
        m_rendererAsked = true;
        QTimer::singleShot(0, this, [this] { startRenderer(); });
    }
}

void LiquidBackground::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        renderFrame();
}

void LiquidBackground::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow(true);
    renderFrame();
    evaluateTicker();
}

void LiquidBackground::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!isVisible())
        watchWindow(false);
    evaluateTicker();
    // Nothing of the picture is kept while hidden, and no OpenGL context.
    m_frame = QImage();
    m_renderer.reset();
    m_rendererAsked = false;
}

void LiquidBackground::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A window given a theme of its own gets a palette change.
    if (event->type() == QEvent::PaletteChange && isVisible() && lightTheme() != m_renderedLight)
        renderFrame();
}

void LiquidBackground::watchWindow(bool watch)
{
    QWindow *handle = watch ? window()->windowHandle() : nullptr;
    if (handle == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_pointer.reset();
    m_watchedWindow = handle;
    if (m_watchedWindow)
        m_watchedWindow->installEventFilter(this);
}

bool LiquidBackground::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const QPointF inWindow = static_cast<QMouseEvent *>(event)->position();
            const QPointF local = mapFrom(window(), inWindow);
            if (rect().contains(local.toPoint()))
                m_pointer = local;
            else
                m_pointer.reset();
            break;
        }
        case QEvent::Leave:
            m_pointer.reset();
            break;
        case QEvent::Expose:
        case QEvent::WindowStateChange:
            // The window's exposure and state are already the new ones here. Nothing was drawn
            // while it was off screen: draw now (a repaint sets the drawing up again when it was
            // let go).
            if (onScreen() && m_frame.isNull()) {
                if (hasShader())
                    renderFrame();
                else
                    update();
            }
            evaluateTicker();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pictarra::app
