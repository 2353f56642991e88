#include "app/screens/capture/capture_toolbar_host.h"

#include "app/controls/annotation/annotation_session.h"
#include "app/controls/toolbar/toolbar_session_adapter.h"

#include <tuple>

namespace pictarra::app {

namespace {

auto shown(const AnnotationToolbarInputs &in)
{
    return std::tie(in.region, in.screenSize, in.tool, in.drawTool, in.shapeKind, in.shapeFill,
                    in.stampKind, in.color, in.strokeWidth, in.panel, in.canUndo, in.canRedo,
                    in.hasAnnotations, in.busy, in.compact, in.barKey, in.panelKey);
}

} // namespace

CaptureToolbarHost::CaptureToolbarHost(QWidget &editor, AnnotationSession &session, Outputs outputs)
    : m_editor(editor)
    , m_session(session)
    , m_outputs(std::move(outputs))
{ }

CaptureToolbarHost::~CaptureToolbarHost()
{
    // Gone before the session its actions reach.
    delete m_toolbar;
}

void CaptureToolbarHost::refresh(const Placement &placement)
{
    if (!placement.region) {
        if (m_toolbar) {
            m_toolbar->hide();
            m_toolbar->deleteLater();
            m_toolbar = nullptr;
        }
        return;
    }
    AnnotationToolbarInputs inputs =
        toolbarInputs(m_session, *placement.region, placement.screenSize, false);
    inputs.busy = placement.busy;
    if (m_toolbar) {
        if (shown(inputs) != shown(m_toolbar->inputs()))
            m_toolbar->update(inputs);
        return;
    }
    AnnotationToolbarActions actions = toolbarActions(m_session);
    // Read when pressed, so that the outputs always see the editor as it is then.
    const auto output = [this](std::function<void()> Outputs::*which) {
        return [this, which] {
            if (const std::function<void()> call = m_outputs.*which)
                call();
        };
    };
    actions.copy = output(&Outputs::copy);
    actions.save = output(&Outputs::save);
    actions.upload = output(&Outputs::upload);
    actions.close = output(&Outputs::close);
    m_toolbar = new AnnotationToolbar(std::move(inputs), std::move(actions), &m_editor);
    // The layer's own pointer shape, not the editor's tool cursor, over the bar and panels.
    m_toolbar->setCursor(Qt::ArrowCursor);
    m_toolbar->show();
    m_toolbar->raise();
}

} // namespace pictarra::app
