#pragma once

#include "app/controls/toolbar/annotation_toolbar.h"

#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

namespace pictarra::app {

class AnnotationSession;

// The capture editor's toolbar: present while a region is being annotated in screenshot mode,
// in its full form beside the region, rebuilt whenever what it shows changes. Its tool choices
// go to the annotation session, its outputs to the editor's actions.
class CaptureToolbarHost
{
public:
    struct Outputs
    {
        std::function<void()> copy;
        std::function<void()> save;
        std::function<void()> upload;
        std::function<void()> close;
    };
    // What the toolbar is placed by and whether it shows at all.
    struct Placement
    {
        std::optional<QRectF> region; // none: no toolbar
        QSizeF screenSize;
        bool busy = false;
    };

    CaptureToolbarHost(QWidget &editor, AnnotationSession &session, Outputs outputs);
    ~CaptureToolbarHost();
    CaptureToolbarHost(const CaptureToolbarHost &) = delete;
    CaptureToolbarHost &operator=(const CaptureToolbarHost &) = delete;

    // Creates, rebuilds or removes the toolbar. A rebuild with what the toolbar already shows
    // leaves it alone, so a stroke being drawn does not repaint the bar at every move.
    void refresh(const Placement &placement);

    // Null while there is none.
    AnnotationToolbar *toolbar() const { return m_toolbar; }

private:
    QWidget &m_editor;
    AnnotationSession &m_session;
    Outputs m_outputs;
    QPointer<AnnotationToolbar> m_toolbar;
};

} // namespace pictarra::app
