/*
 * Maps a key press, its modifiers and the editor's state to a command, keeping no state of its
 * own. Arrows are tried first, then repeats are dropped, and only then are Escape, undo and redo
 * considered. A default action means the key was not handled.
 */
#include "app/screens/capture/capture_keys.h"

namespace pictarra::app {

namespace {

constexpr double kNudge = 1;
constexpr double kBigNudge = 10;

CaptureKeyAction arrowAction(int key, bool ctrl, bool shift)
{
    const double step = shift ? kBigNudge : kNudge;
    QPointF delta;
    switch (key) {
    case Qt::Key_Left:
        delta = QPointF(-step, 0);
        break;
    case Qt::Key_Right:
        delta = QPointF(step, 0);
        break;
    case Qt::Key_Up:
        delta = QPointF(0, -step);
        break;
    case Qt::Key_Down:
        delta = QPointF(0, step);
        break;
    default:
        return {};
    }
    // Ctrl+Shift+Right gives resizeSelection with (10, 0); Up alone gives moveSelection with (0,
    // -1).
    return { ctrl ? CaptureKeyCommand::resizeSelection : CaptureKeyCommand::moveSelection, delta };
}

} // namespace

CaptureKeyAction captureKeyAction(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat,
                                  const CaptureKeyContext &context)
{
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);

    // The arrows work on the committed region, and not while text is being typed, where they
    // move the caret.
    if (context.annotating && !context.textFieldOpen) {
        if (const CaptureKeyAction arrow = arrowAction(key, ctrl, shift); arrow.handled())
            return arrow;
    }
    // Comes after the arrows so that a held arrow keeps nudging, while a held Ctrl+Z undoes once.
    if (autoRepeat)
        return {};

    switch (key) {
    case Qt::Key_Escape:
        // Escape ends the innermost thing first: the text field, then an open panel, then the
        // editor.
        if (context.textFieldOpen)
            return { CaptureKeyCommand::cancelTextEdit, {} };
        return { context.panelOpen ? CaptureKeyCommand::closePanel : CaptureKeyCommand::close, {} };
    case Qt::Key_Z:
        if (ctrl)
            return { shift ? CaptureKeyCommand::redo : CaptureKeyCommand::undo, {} };
        return {};
    case Qt::Key_Y:
        if (ctrl)
            return { CaptureKeyCommand::redo, {} };
        return {};
    default:
        return {};
    }
}

} // namespace pictarra::app
