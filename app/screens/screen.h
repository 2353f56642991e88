#pragma once

#include <QWidget>

namespace pictarra::app {

// A view's screen. Built from its inputs, reports through callbacks, owns only interaction state.
class Screen : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Animations run only while the window is shown.
    virtual void setAnimationsEnabled(bool enabled) { m_animationsEnabled = enabled; }
    bool animationsEnabled() const { return m_animationsEnabled; }

private:
    bool m_animationsEnabled = true;
};

} // namespace pictarra::app
