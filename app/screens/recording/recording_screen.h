#pragma once

#include "app/controls/annotation/annotation_session.h"
#include "app/models/recording_info.h"
#include "app/models/recording_settings.h"
#include "app/screens/recording/mark_areas.h"
#include "app/screens/recording/overlay_render.h"
#include "app/screens/screen.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace pictarra::app {

class AnnotationToolbar;
class ControlsBar;
class DesktopCutOut;
class CountdownBadge;
class RecorderService;
class RecordingDrawingLayer;

// The running recording over the desktop: counts down, starts the recorder, outlines the
// region, shows the controls bar and, while recording, the compact annotation toolbar whose
// drawing floats over the desktop. Tells the recorder where the window takes mouse input.
//
// This platform cannot keep a window out of a screen grab, so whatever the screen draws inside
// the region is recorded as it is seen; the drawing therefore reaches the video through the
// screen alone, and no overlay image is sent (it would show every mark twice) unless
// `sendOverlay` asks for one.
//
// Where see-through pixels do not show the desktop (X11 without a compositing manager), the
// window is cut down to what the screen draws: the outline, the bars, the badge and the marks.
// Translucent marks are then drawn over the desktop as it was when they first covered it, so a
// highlighter looks (and records) as it would over the live desktop; while a tool is chosen the
// window takes the pointer by a grab, since the cut-out window has no region to click.
class RecordingScreen : public Screen
{
    Q_OBJECT
public:
    enum class Stage { countdown, recording, stopping };

    struct Inputs
    {
        // Window (= monitor) logical coordinates; none: the whole window.
        std::optional<QRectF> region;
        RecordingSettings settings;
        RecorderService *recorder = nullptr;
        // Burn the drawing into the video through the recorder's overlay image; only where the
        // recorder keeps this window out of its picture.
        bool sendOverlay = false;
    };
    struct Actions
    {
        // The saved file's path.
        std::function<void(const QString &path)> onFinished;
        // Why starting or stopping failed; the empty text when the user stopped the countdown.
        std::function<void(const QString &message)> onError;
    };

    RecordingScreen(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    ~RecordingScreen() override;
    void update(const Inputs &inputs);
    using QWidget::update;

    // Cancels the countdown, or stops and saves the recording; nothing while stopping.
    QCoro::Task<> stop();
    // Pauses or resumes; only while recording.
    QCoro::Task<> togglePause();

    Stage stage() const { return m_stage; }
    int count() const { return m_count; }
    bool paused() const { return m_paused; }
    const std::optional<QString> &recordingPath() const { return m_recordingPath; }
    const std::optional<RecordingInfo> &info() const { return m_info; }
    // The region input, or the whole window.
    QRectF region() const;
    // The elapsed recording time as the label shows it.
    QString time() const;
    // "1920×1080 · H.264 · 30 fps" once the recorder has answered; empty before.
    QString detailsText() const;
    AnnotationSession &session() { return *m_session; }

    ControlsBar *controlsBar() const { return m_controls; }
    // Null outside the recording stage.
    AnnotationToolbar *toolbar() const;
    // Present while recording with a tool chosen.
    QWidget *drawingLayer() const;
    CountdownBadge *countdownBadge() const { return m_badge; }
    // What the screen takes mouse input on, in window coordinates: the toolbar's bar, its open
    // panel and the controls bar, in that order.
    QList<QRectF> hitAreas() const;
    // Everything the screen draws, in window coordinates (what must stay visible).
    QRegion drawnArea() const;
    // Whether the window is cut down to what the screen draws.
    bool cutOut() const { return m_cutOut != nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Everything the screen shows of the session but the mark being drawn.
    using SessionLook = std::tuple<AnnotationList, std::optional<AnnotationTool>, AnnotationTool,
                                   ShapeKind, ShapeFill, StampKind, ToolbarPanel, QRgb, double,
                                   bool, bool, bool>;
    static SessionLook lookOf(const AnnotationSession &session);

    QCoro::Task<> runCountdown();
    QCoro::Task<> pushOverlay();
    QCoro::Task<> addText(QPointF position);
    void onSessionChanged();
    // Only the mark being drawn changed: what it covered and covers now is drawn again.
    void strokeChanged();
    void rebuild();
    // The controls bar's place, state and label.
    void refreshControls();
    void scheduleHitAreaSync();
    void syncHitAreas();
    void refreshCutOut();
    QRegion annotationArea() const;
    QPoint windowOffset() const;
    // The screen lies over the whole monitor its window is on.
    bool coversItsScreen() const;
    qint64 elapsedMs() const;
    bool shown() const;

    Inputs m_inputs;
    Actions m_actions;
    AnnotationSession *m_session;
    QString m_barKey;
    QString m_panelKey;
    QString m_controlsKey;
    Stage m_stage = Stage::countdown;
    int m_count = 3;
    // A countdown step is showing its number (not before the first, nor once the recorder is
    // being started).
    bool m_counting = false;
    std::optional<QString> m_recordingPath;
    std::optional<RecordingInfo> m_info;
    bool m_paused = false;
    // The stopwatch: time banked from earlier runs plus the current run, if any.
    QElapsedTimer m_run;
    qint64 m_banked = 0;
    QTimer m_tickTimer;
    QTimer m_overlayTimer;
    bool m_overlayBusy = false;
    bool m_overlayDirty = false;
    QList<QRectF> m_lastHitRects;
    std::optional<bool> m_lastCaptureAll;
    bool m_hitSyncPending = false;
    bool m_removed = false;
    std::unique_ptr<DesktopCutOut> m_cutOut;
    bool m_cutOutDecided = false;
    // The marks' pixels (window coordinates), worked out again only when the marks change.
    std::optional<QRegion> m_marks;
    // Each mark's pixels (screen coordinates), so a change repaints and reshapes only around it.
    mutable MarkAreas m_markAreas;
    // What the mark being drawn covered when last painted (screen coordinates).
    QRect m_strokeBounds;
    std::optional<SessionLook> m_look;
    OverlayRenderer m_overlayRenderer;
    // The outline's dashes for a region and paused state.
    mutable std::optional<std::pair<std::pair<QRectF, bool>, QRegion>> m_outline;

    ControlsBar *m_controls = nullptr;
    CountdownBadge *m_badge = nullptr;
    RecordingDrawingLayer *m_drawing = nullptr;
    QPointer<AnnotationToolbar> m_toolbar;
};

} // namespace pictarra::app
