#pragma once

#include "app/controls/toolbar/annotation_toolbar.h"

namespace pictarra::app {

class AnnotationSession;

// The toolbar's view of an annotation session: its tool choices, whether undo, redo and
// "Delete all" can do anything, not busy, and the compact form unless asked otherwise. The
// region, screen size and keys come from the caller.
AnnotationToolbarInputs toolbarInputs(const AnnotationSession &session, const QRectF &region,
                                      QSizeF screenSize, bool compact = true);

// The session's operations as the toolbar's actions; the outputs (copy, save, upload, close) are
// left empty. The actions do nothing once the session is gone.
AnnotationToolbarActions toolbarActions(AnnotationSession &session);

} // namespace pictarra::app
