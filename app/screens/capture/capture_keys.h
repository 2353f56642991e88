#pragma once

#include <QPointF>
#include <Qt>

namespace pictarra::app {

// What a key press asks of the capture editor.
enum class CaptureKeyCommand {
    none, // not handled: passed on
    cancelTextEdit,
    close,
    closePanel,
    undo,
    redo,
    moveSelection, // by `delta`
    resizeSelection, // the right and bottom edges by `delta`
};

struct CaptureKeyAction
{
    CaptureKeyCommand command = CaptureKeyCommand::none;
    QPointF delta;

    bool handled() const { return command != CaptureKeyCommand::none; }
};

// The editor's state as far as its keys care.
struct CaptureKeyContext
{
    bool textFieldOpen = false;
    bool panelOpen = false;
    bool annotating = false;
};

// The editor's keyboard. Only presses count; a held key's repeats do nothing, except for the
// arrows, which nudge the region (Shift: by 10 px) and with Ctrl resize it, repeating while
// held. Only Ctrl and Shift are looked at: Alt or Meta held as well change nothing.
CaptureKeyAction captureKeyAction(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat,
                                  const CaptureKeyContext &context);

} // namespace pictarra::app
