/*
 * Takes one recording from the countdown to the saved file and draws the outline, bars and marks
 * meanwhile. Coroutines talk to the recorder and move m_stage from countdown to recording to
 * stopping, without a way back; after a wait they test a QPointer before touching members, since
 * the screen may have been destroyed. A session change goes either to strokeChanged(), when just
 * the mark being drawn differs, or to rebuild(), which lays out all children. Both end in one
 * queued sync that reshapes the window and then tells the recorder where clicks belong.
 */
#include "app/screens/recording/recording_screen.h"

#include "app/controls/annotation/shifted_annotation_painter.h"
#include "app/controls/chrome/glass_container.h"
#include "app/controls/cover/dashed_outline_painter.h"
#include "app/controls/recording/add_text_dialog.h"
#include "app/controls/recording/controls_bar.h"
#include "app/controls/recording/countdown_badge.h"
#include "app/controls/recording/recording_time.h"
#include "app/controls/toolbar/annotation_toolbar.h"
#include "app/controls/toolbar/toolbar_session_adapter.h"
#include "app/detached.h"
#include "app/screens/recording/desktop_cut_out.h"
#include "app/screens/recording/overlay_render.h"
#include "app/screens/recording/recording_drawing_layer.h"
#include "app/services/recorder_service.h"
#include "engine/large_buffers.h"

#include <QCoroTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QScreen>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace pictarra::app {

using namespace std::chrono_literals;

namespace {

constexpr double kOutlineGap = 3; // the outline runs this far outside the region
// Session changes within this time share one overlay push.
constexpr int kOverlayDelayMs = 80;
// Half the one-second step of the time label, so a new second shows at most about half a second
// late.
constexpr int kTickMs = 500;

// hitAreas() and drawnArea() look the controls up by name in the whole window, so a fixed name
// could find those of another screen in the same window. The random part keeps the names apart.
QString uniqueKey(const char *role)
{
    return QLatin1String(role) + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128);
}

// The message of a failed recorder call, or `fallback` when it carries none.
QString failureText(const std::exception_ptr &error, const QString &fallback)
{
    try {
        // An exception_ptr shows neither type nor text until it is thrown again, hence the round
        // trip through the handlers.
        std::rethrow_exception(error);
    } catch (const PlatformException &e) {
        return e.message().value_or(fallback);
    } catch (const std::exception &e) {
        const QString what = QString::fromUtf8(e.what());
        return what.isEmpty() ? fallback : what;
    } catch (...) {
        return fallback;
    }
}

// Pausing and resuming leave the screen as it was when they fail; the reason goes to stderr
// like every step nobody waits for.
DetachedErrorHandler recorderStepFailed(const char *step)
{
    // The handler keeps the bare pointer and reads it when the step fails, perhaps much later, so
    // `step` has to be a string literal or live as long.
    return [step](std::exception_ptr error) {
        std::fprintf(stderr, "Pictarra: %s failed: %s\n", step, qPrintable(errorMessage(error)));
    };
}

QRectF outlineFrame(const QRectF &region)
{
    // A region at (10, 10) of 100×50 gives a frame at (7, 7) of 106×56.
    return region.adjusted(-kOutlineGap, -kOutlineGap, kOutlineGap, kOutlineGap);
}

void paintOutline(QPainter &painter, const QRectF &region, bool paused)
{
    const QRectF frame = outlineFrame(region);
    // The outline is painted from (0, 0), so the painter is moved to the frame's corner; without
    // the restore, paintEvent() would clip and paint the marks with that shift.
    painter.save();
    painter.translate(frame.topLeft());
    DashedOutlinePainter(paused).paint(painter, frame.size());
    painter.restore();
}

// The outline's dashes (not the gaps between them, which show the desktop).
QRegion outlineRegion(const QRectF &region, bool paused)
{
    // toAlignedRect() rounds outward, and two more pixels on each side leave room for dashes that
    // reach over the frame's edge.
    return paintedPixels(outlineFrame(region).toAlignedRect().adjusted(-2, -2, 2, 2),
                         [&](QPainter &painter) { paintOutline(painter, region, paused); });
}

void report(const std::function<void(const QString &)> &callback, const QString &text)
{
    if (callback)
        callback(text);
}

} // namespace

RecordingScreen::RecordingScreen(Inputs inputs, Actions actions, QWidget *parent)
    : Screen(parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
    , m_session(new AnnotationSession(this))
    , m_barKey(uniqueKey("recordingToolbarBar"))
    , m_panelKey(uniqueKey("recordingToolbarPanel"))
    , m_controlsKey(uniqueKey("recordingControls"))
{
    setObjectName(QStringLiteral("recordingScreen"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);

    m_drawing = new RecordingDrawingLayer(
        *m_session,
        [self = QPointer(this)](QPointF position) {
            if (self)
                runDetached(self->addText(position), recorderStepFailed("adding a text"));
        },
        this);
    m_drawing->hide();
    m_badge = new CountdownBadge(this);
    // The bar's callbacks hold this guarded pointer instead of `this`: it turns null when the
    // screen is destroyed, and a late click then does nothing.
    const QPointer self(this);
    m_controls = new ControlsBar(
        {}, {
                .togglePause =
                    [self] {
                        if (self)
                            runDetached(self->togglePause(), recorderStepFailed("pausing"));
                    },
                .stop =
                    [self] {
                        if (self)
                            runDetached(self->stop(), recorderStepFailed("stopping"));
                    },
            },
        this);
    m_controls->setObjectName(m_controlsKey);

    m_tickTimer.setInterval(kTickMs);
    // Only the time label changes.
    connect(&m_tickTimer, &QTimer::timeout, this, [this] { refreshControls(); });
    m_overlayTimer.setSingleShot(true);
    m_overlayTimer.setInterval(kOverlayDelayMs);
    // A failed push is dropped without a message. The recording goes on, and the next push carries
    // the whole drawing again, not a difference.
    connect(&m_overlayTimer, &QTimer::timeout, this,
            [this] { runDetached(pushOverlay(), [](std::exception_ptr) { }); });

    connect(m_session, &AnnotationSession::changed, this, &RecordingScreen::onSessionChanged);
    rebuild();
    // Starts once the controller has put the screen in place.
    QTimer::singleShot(0, this, [this] {
        runDetached(runCountdown(), recorderStepFailed("starting the recording"));
    });
}

RecordingScreen::~RecordingScreen()
{
    // QPointers to the screen are still set while this destructor runs, so this flag is what makes
    // shown() false for anything called from here on.
    m_removed = true;
    // The window gets its whole shape back for whatever it shows next.
    m_cutOut.reset();
    m_tickTimer.stop();
    m_overlayTimer.stop();
    // The session is a child and is deleted after this class's members are gone. Still connected,
    // it could call onSessionChanged() on destroyed members.
    disconnect(m_session, nullptr, this, nullptr);
    // Gone before the session its actions reach.
    delete m_toolbar;
}

void RecordingScreen::update(const Inputs &inputs)
{
    // The area and settings go to the recorder once, after the countdown. Inputs that come later
    // move the outline, the bars and the marks, not the area already being recorded.
    m_inputs = inputs;
    rebuild();
}

bool RecordingScreen::shown() const
{
    // The controller hides a screen as it removes it.
    return !m_removed && !isHidden();
}

QRectF RecordingScreen::region() const
{
    // The fallback starts at (0, 0) and follows the widget's size, which is why resizeEvent() has
    // to rebuild.
    return m_inputs.region.value_or(QRectF(QPointF(0, 0), QSizeF(size())));
}

qint64 RecordingScreen::elapsedMs() const
{
    // After a run of 5000 ms, a pause and 2000 ms of a second run this is 5000 + 2000 = 7000.
    // While paused m_run is invalid and adds 0, so the time stands still.
    return m_banked + (m_run.isValid() ? m_run.elapsed() : 0);
}

QString RecordingScreen::time() const
{
    // Whole seconds, cut off rather than rounded: 7999 ms counts as 7.
    return recordingTimeText(elapsedMs() / 1000);
}

QString RecordingScreen::detailsText() const
{
    if (!m_info)
        return {};
    // Size and codec are what the recorder answered with; the frame rate is the one in the
    // settings.
    return QStringLiteral("%1×%2 · %3 · %4 fps")
        .arg(m_info->width)
        .arg(m_info->height)
        .arg(m_info->codec)
        .arg(m_inputs.settings.fps());
}

AnnotationToolbar *RecordingScreen::toolbar() const
{
    return m_toolbar;
}

QWidget *RecordingScreen::drawingLayer() const
{
    // isVisibleTo() asks about the layer's own state, so the answer holds even while the window
    // itself is not on the desktop.
    return m_drawing->isVisibleTo(this) ? m_drawing : nullptr;
}

// Countdown and start -----------------------------------------------------------------------

QCoro::Task<> RecordingScreen::runCountdown()
{
    QPointer self(this);
    // A countdown of 3 shows 3, 2 and 1 for a second each; 0 skips the loop and goes straight to
    // the start.
    int n = m_inputs.settings.countdown();
    while (n > 0) {
        // stop() cancels by changing the stage, which is noticed here after the current second,
        // and again after each later wait.
        if (!self || !shown() || m_stage != Stage::countdown)
            co_return;
        m_count = n;
        m_counting = true;
        rebuild();
        auto step = QCoro::sleepFor(1s);
        co_await step;
        if (!self)
            co_return;
        --n;
    }
    if (!shown() || m_stage != Stage::countdown)
        co_return;
    // The whole window is recorded: a window put over its monitor a moment ago may still have
    // the size and place it had before (with the countdown off, it always does).
    for (int wait = 0; !m_inputs.region && !coversItsScreen() && wait < 50; ++wait) {
        // At most 50 waits of 20 ms, about a second. After that the recording starts with the size
        // the window has.
        auto tick = QCoro::sleepFor(20ms);
        co_await tick;
        if (!self)
            co_return;
    }
    if (!shown() || m_stage != Stage::countdown)
        co_return;
    // The badge goes before the recorder starts: nothing of it may reach the first frames.
    m_counting = false;
    rebuild();
    // The window is cut down before the first frame is recorded, never after.
    refreshCutOut();
    // The cut takes effect some time after it is asked for. This wait too ends after about a
    // second, so a cut that is not confirmed cannot hold up the recording for good.
    for (int wait = 0; m_cutOut && !m_cutOut->inForce() && wait < 50; ++wait) {
        auto tick = QCoro::sleepFor(20ms);
        co_await tick;
        if (!self)
            co_return;
    }
    if (!shown() || m_stage != Stage::countdown)
        co_return;

    // Kept in locals because the members may be gone after the waits below. The recorder is called
    // once more even when the screen no longer exists, so it must outlive the screen.
    RecorderService *recorder = m_inputs.recorder;
    const RecordingSettings settings = m_inputs.settings;
    const QRectF area = region();
    QString path;
    RecordingInfo info;
    std::exception_ptr failure;
    try {
        // Thrown so that a missing recorder takes the same way to onError as a failed start.
        if (!recorder)
            throw MissingPluginException("No recorder");
        auto pathStep = recorder->newRecordingPath(settings);
        path = co_await pathStep;
        auto startStep = recorder->start(path, area, settings);
        info = co_await startStep;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self && shown())
            report(m_actions.onError,
                   failureText(failure, QStringLiteral("The recording could not start.")));
        co_return;
    }
    if (!self || !shown() || m_stage != Stage::countdown) {
        // Stopped (or closed) while the recorder was starting: the user no longer wants this
        // recording, and nothing else would ever stop it.
        auto stopStep = recorder->stop();
        try {
            co_await stopStep;
        } catch (...) {
        }
        // Comes after the stop has been answered, so the recorder has had its chance to finish
        // with the file. A stop that fails does not keep the file from being removed.
        QFile::remove(path);
        co_return;
    }
    // All this is set before rebuild(), which reads it for the label and the details. The clock
    // starts once the recorder has answered, so its starting time is not counted.
    m_info = info;
    m_recordingPath = path;
    m_run.start();
    m_tickTimer.start();
    m_stage = Stage::recording;
    rebuild();
}

QCoro::Task<> RecordingScreen::togglePause()
{
    if (m_stage != Stage::recording || !m_inputs.recorder)
        co_return;
    QPointer self(this);
    RecorderService *recorder = m_inputs.recorder;
    // Remembered before the wait, so that the request sent and the state stored at the end belong
    // together.
    const bool wasPaused = m_paused;
    if (wasPaused) {
        auto step = recorder->resume();
        co_await step;
        if (!self)
            co_return;
        m_run.start();
    } else {
        auto step = recorder->pause();
        co_await step;
        if (!self)
            co_return;
        // stop() may have banked and ended this run while the recorder was answering; the run is
        // then invalid and adds 0 instead of being counted twice. Ending it below keeps
        // elapsedMs() from adding it to the banked time.
        m_banked += m_run.isValid() ? m_run.elapsed() : 0;
        m_run.invalidate();
    }
    m_paused = !wasPaused;
    rebuild();
}

QCoro::Task<> RecordingScreen::stop()
{
    switch (m_stage) {
    case Stage::stopping:
        co_return;
    case Stage::countdown:
        // The new stage makes a waiting runCountdown() give up at its next test. If the recorder
        // is already starting, runCountdown() stops it and removes the file.
        m_stage = Stage::stopping;
        rebuild();
        report(m_actions.onError, QString());
        co_return;
    case Stage::recording:
        break;
    }
    QPointer self(this);
    // Set before the wait, so a second click on stop returns at the top instead of stopping the
    // recorder twice.
    m_stage = Stage::stopping;
    rebuild();
    // When paused there is no valid run and togglePause() has banked the time already, so nothing
    // is added.
    m_banked += m_run.isValid() ? m_run.elapsed() : 0;
    m_run.invalidate();
    m_tickTimer.stop();
    // Copied: the screen may be gone when the recorder answers, the callbacks' owner is not.
    const Actions actions = m_actions;
    const QString path = m_recordingPath.value_or(QString());
    std::exception_ptr failure;
    try {
        auto step = m_inputs.recorder->stop();
        co_await step;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        report(actions.onError,
               failureText(failure, QStringLiteral("The recording could not be saved.")));
    else
        report(actions.onFinished, path);
    (void)self;
}

// Drawing --------------------------------------------------------------------------------------

QCoro::Task<> RecordingScreen::addText(QPointF position)
{
    QPointer self(this);
    auto asked = showAddTextDialog(this);
    const std::optional<QString> text = co_await asked;
    // Both a missing and an empty text leave the drawing as it was. The position is still that of
    // the click that opened the dialog.
    if (!self || !text || text->isEmpty())
        co_return;
    m_session->addText(position, *text);
}

void RecordingScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        Screen::keyPressEvent(event);
        return;
    }
    // Escape goes back one step at a time: first an open panel closes, the next press puts the
    // tool away. That hides the drawing layer, whose hideEvent() ends a drag under way. The
    // recording itself goes on.
    if (m_session->panel() != ToolbarPanel::none)
        m_session->closePanel();
    else
        m_session->setTool(std::nullopt);
    event->accept();
}

RecordingScreen::SessionLook RecordingScreen::lookOf(const AnnotationSession &session)
{
    // Leaves out the mark in progress, so that two equal looks mean just that mark changed. A
    // further session property shown by the toolbar belongs here and in SessionLook; otherwise its
    // change would pass for a stroke and skip rebuild().
    return { session.annotations(), session.tool(),     session.drawTool(),
             session.shapeKind(),   session.shapeFill(), session.stampKind(),
             session.panel(),       session.color(),     session.strokeWidth(),
             session.canUndo(),     session.canRedo(),   session.erasing() };
}

void RecordingScreen::onSessionChanged()
{
    SessionLook look = lookOf(*m_session);
    // The first change has no earlier look and takes the full route. During a drag the looks stay
    // equal; once the finished mark joins the annotations they differ.
    const bool strokeOnly = m_look && *m_look == look;
    m_look = std::move(look);
    if (strokeOnly) {
        strokeChanged();
    } else {
        // Emptied rather than worked out here; refreshCutOut() fills it again in the queued sync,
        // if the window is cut at all.
        m_marks.reset();
        const QRect area = region().toAlignedRect();
        m_markAreas.committed(m_session->annotations(), area);
        // A mark may be in progress on this route too. Its bounds are kept so that the next
        // strokeChanged() knows what to clear.
        m_strokeBounds = m_session->inProgress()
            ? MarkAreas::of(*m_session->inProgress(), area).boundingRect()
            : QRect();
        rebuild();
    }
    if (!m_inputs.sendOverlay)
        return;
    // The flag outlasts a push that is under way, whereas the timer may fire during it and be
    // turned away. A running timer is not restarted, so a long stroke is sent while it is drawn
    // and not just at its end.
    m_overlayDirty = true;
    if (!m_overlayTimer.isActive())
        m_overlayTimer.start();
}

void RecordingScreen::strokeChanged()
{
    const QRect area = region().toAlignedRect();
    QRegion stroke;
    if (const std::optional<Annotation> &drawn = m_session->inProgress())
        stroke = MarkAreas::of(*drawn, area);
    // The old bounds count as well: a shape dragged back from 50×50 to 30×30 at the same corner
    // needs all 50×50 painted, or its former edge would stay.
    const QRect before = m_strokeBounds;
    m_strokeBounds = stroke.boundingRect();
    m_marks = (m_markAreas.committed(m_session->annotations(), area) + stroke)
                  .translated(windowOffset());
    // Some slack: the screen may draw at a finer scale than the pixels counted here.
    const QRect changed = before | m_strokeBounds;
    if (!changed.isEmpty())
        QWidget::update(changed.adjusted(-2, -2, 2, 2));
    scheduleHitAreaSync();
}

QCoro::Task<> RecordingScreen::pushOverlay()
{
    // One push at a time. A call turned away here leaves m_overlayDirty set, and the running push
    // starts the timer again when it is done, so the latest drawing still gets sent.
    if (m_overlayBusy || !shown() || !m_inputs.recorder)
        co_return;
    QPointer self(this);
    RecorderService *recorder = m_inputs.recorder;
    m_overlayBusy = true;
    // Cleared before the drawing is read; a change during the wait sets it again and leads to
    // another push.
    m_overlayDirty = false;
    std::exception_ptr failure;
    // Overlay pushes allocate and free megabytes again and again while a recording runs; the
    // program resting in the tray keeps the library's defaults (freed memory goes back at once).
    static const bool keepingLargeBuffers = (engine::keepLargeBuffersForReuse(), true);
    Q_UNUSED(keepingLargeBuffers);
    try {
        // Without any marks the recorder is told to drop its overlay, otherwise the last mark
        // erased would stay in the video.
        if (m_session->isEmpty()) {
            auto clear = recorder->setOverlay(std::nullopt, 0, 0);
            co_await clear;
        } else {
            OverlayPixels overlay = m_overlayRenderer.render(
                m_session->annotations(), m_session->inProgress(), region(), devicePixelRatioF());
            if (!overlay.rgba.empty()) {
                auto send =
                    recorder->setOverlay(std::move(overlay.rgba), overlay.width, overlay.height);
                co_await send;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_overlayBusy = false;
    if (m_overlayDirty && shown() && !m_overlayTimer.isActive())
        m_overlayTimer.start();
    // Thrown again after the busy flag is cleared, so one failed push does not block those that
    // follow.
    if (failure)
        std::rethrow_exception(failure);
}

// Click-through ------------------------------------------------------------------------------

QList<QRectF> RecordingScreen::hitAreas() const
{
    QList<QRectF> rects;
    const auto add = [&](const QString &key) {
        const auto *control = window()->findChild<QWidget *>(key);
        // A control that is absent, hidden or empty gives no entry, so the list may be shorter
        // than three and a rect's index does not tell which control it is.
        if (!control || !control->isVisible() || control->size().isEmpty())
            return;
        rects.append(QRectF(control->mapTo(window(), QPoint(0, 0)), QSizeF(control->size())));
    };
    add(m_barKey);
    add(m_panelKey);
    add(m_controlsKey);
    return rects;
}

void RecordingScreen::scheduleHitAreaSync()
{
    if (m_hitSyncPending)
        return;
    // Several changes in one pass of the event loop share a single sync.
    m_hitSyncPending = true;
    // After the frame: the controls have their places by then.
    QTimer::singleShot(0, this, [this] {
        m_hitSyncPending = false;
        // Goes first because it may create the cut-out that syncHitAreas() uses.
        refreshCutOut();
        syncHitAreas();
    });
}

void RecordingScreen::syncHitAreas()
{
    // Stands before the shown() test, so that a screen hidden while it is stopping still gives the
    // pointer back.
    if (m_cutOut && m_stage == Stage::stopping)
        m_cutOut->takePointer(false);
    if (!shown() || m_stage == Stage::stopping || !m_inputs.recorder)
        return;
    const QList<QRectF> rects = hitAreas();
    const bool captureAll = m_session->tool().has_value();
    // m_lastCaptureAll starts empty and then equals neither true nor false, so the first call goes
    // through even when there are no rects.
    if (m_lastCaptureAll == captureAll && rects == m_lastHitRects)
        return;
    m_lastCaptureAll = captureAll;
    m_lastHitRects = rects;
    runDetached(m_inputs.recorder->setClickThrough(true, captureAll, rects),
                recorderStepFailed("letting clicks through"));
}

// Layout and painting ------------------------------------------------------------------------

void RecordingScreen::refreshControls()
{
    QString label;
    switch (m_stage) {
    case Stage::countdown:
        label = QStringLiteral("Starting…");
        break;
    case Stage::recording:
        label = time();
        break;
    case Stage::stopping:
        label = QStringLiteral("Saving…");
        break;
    }
    // Placed anew at each call, as both the region and the window's size can change.
    m_controls->setGeometry(controlsBarRect(region(), QSizeF(size())).toRect());
    m_controls->update({ m_stage == Stage::recording, m_paused, label, detailsText() });
}

void RecordingScreen::rebuild()
{
    // Brings all children in line with the inputs, the stage and the session. It works from the
    // current state alone, so it may be called at any time and repeatedly.
    const QRectF area = region();
    const bool recording = m_stage == Stage::recording;

    m_badge->setVisible(m_stage == Stage::countdown && m_counting);
    m_badge->setCount(m_count);
    m_badge->move((area.center() - QPointF(CountdownBadge::kSize, CountdownBadge::kSize) / 2)
                      .toPoint());

    refreshControls();

    // With no tool chosen the layer is hidden, as it would otherwise take the clicks meant for
    // what lies below.
    const bool drawing = recording && m_session->tool().has_value();
    m_drawing->setGeometry(area.toAlignedRect());
    m_drawing->setOrigin(area.topLeft());
    m_drawing->refreshCursor();
    m_drawing->setVisible(drawing);

    if (recording) {
        AnnotationToolbarInputs inputs = toolbarInputs(*m_session, area, QSizeF(size()), true);
        inputs.barKey = m_barKey;
        inputs.panelKey = m_panelKey;
        // The toolbar is made by the first rebuild of the recording stage and updated from then
        // on, so it keeps its widgets.
        if (m_toolbar) {
            m_toolbar->update(inputs);
        } else {
            m_toolbar = new AnnotationToolbar(std::move(inputs), toolbarActions(*m_session), this);
            m_toolbar->setCursor(Qt::ArrowCursor);
            m_toolbar->show();
        }
        // Above the drawing layer, which would otherwise take clicks on the toolbar wherever the
        // two overlap. The controls bar is raised last and ends up on top of both.
        m_toolbar->raise();
    } else if (m_toolbar) {
        // Until the event loop deletes it, the toolbar's parts can still be found by name; being
        // hidden keeps them out of hitAreas() and drawnArea().
        m_toolbar->hide();
        m_toolbar->deleteLater();
        m_toolbar = nullptr;
    }
    m_controls->raise();
    QWidget::update();
    scheduleHitAreaSync();
}

void RecordingScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    rebuild();
}

void RecordingScreen::paintEvent(QPaintEvent *event)
{
    const QRectF area = region();
    QPainter painter(this);
    // Painted before the clip is set: the outline runs outside the region and would be cut away by
    // it.
    paintOutline(painter, area, m_paused);
    painter.save();
    painter.setClipRect(area);
    if (m_cutOut)
        m_cutOut->paintUnderlay(painter, area.toAlignedRect().translated(windowOffset()),
                                windowOffset());
    // Marks away from what is painted again are left out: while a stroke is drawn, that is all
    // the others.
    const QRect repainted = event->rect().adjusted(-2, -2, 2, 2);
    AnnotationList marks;
    marks.reserve(m_session->annotations().size());
    for (const CommittedAnnotation &mark : m_session->annotations()) {
        // A mark whose bounds are not known is painted in any case.
        const std::optional<QRect> bounds = m_markAreas.boundsOf(mark, area.toAlignedRect());
        if (!bounds || bounds->intersects(repainted))
            marks.push_back(mark);
    }
    // The marks are in screen coordinates while the painter now starts at the region's corner, so
    // the same corner is passed along to make up for the move.
    painter.translate(area.topLeft());
    ShiftedAnnotationPainter(std::move(marks), m_session->inProgress(), area.topLeft())
        .paint(painter, area.size());
    painter.restore();
}

bool RecordingScreen::coversItsScreen() const
{
    const QScreen *screen = window()->screen();
    // The size tells: a window manager puts a window over a monitor in one step, and where a
    // window lies is not known everywhere (Wayland).
    return screen && size() == screen->geometry().size();
}

QPoint RecordingScreen::windowOffset() const
{
    return mapTo(window(), QPoint(0, 0));
}

QRegion RecordingScreen::annotationArea() const
{
    if (m_session->isEmpty())
        return {};
    const QRect area = region().toAlignedRect();
    QRegion marks = m_markAreas.committed(m_session->annotations(), area);
    // The mark in progress counts too, or the cut-out window would not show it until it is
    // finished.
    if (m_session->inProgress())
        marks += MarkAreas::of(*m_session->inProgress(), area);
    return marks.translated(windowOffset());
}

QRegion RecordingScreen::drawnArea() const
{
    // Finding the dashes means painting the outline and collecting its pixels, so the result is
    // kept until the region or the paused state changes. The window offset is added afterwards and
    // is no part of the key.
    if (!m_outline || m_outline->first != std::make_pair(region(), m_paused))
        m_outline.emplace(std::make_pair(region(), m_paused), outlineRegion(region(), m_paused));
    QRegion drawn = m_outline->second.translated(windowOffset());
    // The glass panels with their rounded corners: square ones would show black corners where
    // nothing composites the window.
    for (const QString &key : { m_barKey, m_panelKey, m_controlsKey }) {
        const auto *control = window()->findChild<QWidget *>(key);
        if (!control || !control->isVisible() || control->size().isEmpty())
            continue;
        const QRect rect(control->mapTo(window(), QPoint(0, 0)), control->size());
        const auto *glass = qobject_cast<const GlassContainer *>(control);
        if (!glass)
            glass = control->findChild<const GlassContainer *>(QString(), Qt::FindDirectChildrenOnly);
        // The rounded shape is used just when the glass fills the control exactly. Otherwise the
        // full rectangle is taken, so that nothing of the control is cut off.
        if (!glass || glass->size() != control->size()) {
            drawn += rect;
            continue;
        }
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect), glass->options().radius, glass->options().radius);
        drawn += QRegion(rounded.toFillPolygon().toPolygon());
    }
    if (m_badge->isVisibleTo(this))
        drawn += QRegion(m_badge->geometry().translated(windowOffset()), QRegion::Ellipse);
    // This method is const and cannot fill m_marks, so without a stored region it works the marks
    // out afresh.
    return drawn + (m_marks ? *m_marks : annotationArea());
}

void RecordingScreen::refreshCutOut()
{
    // Waits until the window exists on the platform's side, then decides once. A null result means
    // no cut is needed, and the flag keeps later calls from asking again.
    if (!m_cutOutDecided && shown() && window()->testAttribute(Qt::WA_WState_Created)) {
        m_cutOutDecided = true;
        m_cutOut = DesktopCutOut::createIfNeeded(window());
    }
    if (!m_cutOut || !shown())
        return;
    if (!m_marks)
        m_marks = annotationArea();
    const QRect area = region().toAlignedRect().translated(windowOffset());
    // The callback gets window coordinates, hence the shift back: with an offset of (0, 30), a
    // rect at (100, 80) is painted at (100, 50). repaint() draws before it returns, whereas
    // update() would just queue it.
    m_cutOut->update(area, *m_marks, drawnArea(), [this](const QRect &rect) {
        repaint(rect.translated(-windowOffset()));
    });
    // Called on each refresh, so putting the tool away or leaving the recording stage also
    // releases the pointer.
    m_cutOut->takePointer(m_stage == Stage::recording && m_session->tool().has_value());
}

} // namespace pictarra::app
