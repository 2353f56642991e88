#pragma once

#include <QEvent>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

namespace pictarra::app {

class CaptureHint;

// One monitor's frozen picture, shown while the user has not yet picked the monitor to capture
// on: where the program cannot know which monitor the pointer is on, every monitor gets one at
// once. It looks as the editor looks before a drag (the picture 1:1, the scrim, the hint).
//
// The first press picks its monitor. The editor then opens there, and the press and the rest of
// its drag are handed to it: the desktop keeps sending them here until the button is released.
// They are held until the editor covers the monitor, so that the drag is measured against the
// whole monitor and not against whatever size the window had before.
class FrozenOutputCover : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        QImage image; // physical pixels of the monitor
        QRect monitor; // its logical top-left corner with its physical size
    };
    struct Actions
    {
        // Esc: closes every cover.
        std::function<void()> close;
        // The first press: opens the editor on this monitor and gives the widget that takes
        // the drag (null when there is none).
        std::function<QWidget *()> pick;
        // The drag was handed over in full (or could not be): this cover is no longer needed.
        std::function<void()> handedOver;
    };

    FrozenOutputCover(Inputs inputs, Actions actions);
    ~FrozenOutputCover() override;

    // Full screen on its monitor; false when no monitor of the layout is that one.
    bool open();
    const QRect &monitor() const { return m_inputs.monitor; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct PointerStep
    {
        QEvent::Type type;
        QPointF position;
    };
    void hold(QEvent::Type type, QPointF position);
    // Delivers what is held once the editor is up over the whole monitor.
    void deliver();
    bool editorReady() const;

    Inputs m_inputs;
    Actions m_actions;
    CaptureHint *m_hint = nullptr;
    bool m_picked = false;
    QPointer<QWidget> m_editor;
    std::vector<PointerStep> m_held;
    QTimer m_waitForEditor;
    int m_waited = 0;
};

} // namespace pictarra::app
