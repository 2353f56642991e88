#include "app/screens/quickclip_capture_screen.h"

#include <QKeyEvent>
#include <QPainter>

namespace pictarra::app {

QuickclipCaptureScreen::QuickclipCaptureScreen(Inputs inputs, Actions actions, QWidget *parent)
    : Screen(parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QuickclipCaptureScreen::update(const Inputs &inputs)
{
    m_inputs = inputs;
    QWidget::update();
}

void QuickclipCaptureScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_inputs.image || m_inputs.image->isNull())
        return;
    // Draw in device pixels so that one picture pixel lands on exactly one screen pixel whatever
    // the scale factor; the cover has the monitor's physical size.
    const qreal ratio = devicePixelRatioF();
    painter.scale(1.0 / ratio, 1.0 / ratio);
    painter.drawImage(QPointF(0, 0), *m_inputs.image);
}

void QuickclipCaptureScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (m_actions.close)
            m_actions.close();
        return;
    }
    Screen::keyPressEvent(event);
}

void QuickclipCaptureScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

} // namespace pictarra::app
