#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace pictarra::app {

// Repaints the window of a widget in full when the scale it is drawn at changes while it is
// shown.
//
// On Wayland a window learns its monitor's scale only once the desktop says it entered that
// monitor, after it is shown. Qt then gives it a new, empty buffer at the new scale, but with
// no size change nothing marks the window for repainting, and only the parts repainted later
// for their own reasons would reach the screen. Nothing announces the change, so for a while
// after the window is shown its scale is looked at each frame.
class RepaintOnScaleChange final : public QObject
{
    Q_OBJECT
public:
    explicit RepaintOnScaleChange(QWidget *widget);

    // Call when the widget's window has been shown.
    void watch();

private:
    void check();

    QPointer<QWidget> m_widget;
    QTimer m_poll;
    int m_pollsLeft = 0;
    int m_repaintsLeft = 0;
    qreal m_scale = 0;
};

} // namespace pictarra::app
