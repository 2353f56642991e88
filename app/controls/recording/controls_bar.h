#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

namespace pictarra::app {

class GlassContainer;
class IconButton;

struct ControlsBarInputs
{
    bool recording = false; // the recorder runs (not counting down, not stopping)
    bool paused = false;
    QString label; // the elapsed time, or "Starting…"
    QString details; // the label's tooltip; empty before the recorder has answered
};

struct ControlsBarActions
{
    std::function<void()> togglePause;
    std::function<void()> stop;
};

// The recording's small glass bar: a status dot, the time, pause/resume and stop.
class ControlsBar : public QWidget
{
    Q_OBJECT
public:
    using Inputs = ControlsBarInputs;
    using Actions = ControlsBarActions;
    static constexpr QSizeF kSize { 236, 48 };

    ControlsBar(Inputs inputs, Actions actions, QWidget *parent = nullptr);
    void update(const Inputs &inputs);
    using QWidget::update;
    const Inputs &inputs() const { return m_inputs; }

    IconButton *pauseButton() const { return m_pause; }
    QWidget *stopButton() const { return m_stop; }
    QLabel *label() const { return m_label; }
    // The status dot's colour as shown.
    QColor dotColor() const;

private:
    Inputs m_inputs;
    GlassContainer *m_glass;
    QWidget *m_dot;
    QLabel *m_label;
    IconButton *m_pause;
    QWidget *m_stop;
};

// Where the bar goes for a recorded `region` in a window of `window` size: centred below the
// region; above it when there is no room below; inside at its bottom when neither fits.
QRectF controlsBarRect(const QRectF &region, QSizeF window);

} // namespace pictarra::app
