#pragma once

#include <QPointF>
#include <QPointer>
#include <QString>
#include <optional>

class QWidget;

namespace pictarra::app {

class AnnotationSession;
class InlineTextField;

// The capture editor's text typed in place: the field opened by a tap with the text tool, what
// becomes of its text, and the keyboard focus going back to the editor afterwards. The text
// takes the session's colour and line width as they are when it is committed.
class CaptureTextEdit
{
public:
    // `editor` holds the field (over everything but the toolbar) and gets the focus back.
    CaptureTextEdit(QWidget &editor, AnnotationSession &session);
    ~CaptureTextEdit();
    CaptureTextEdit(const CaptureTextEdit &) = delete;
    CaptureTextEdit &operator=(const CaptureTextEdit &) = delete;

    // Top-left of the open field in window coordinates; none while closed.
    const std::optional<QPointF> &position() const { return m_position; }
    // Opens an empty field there, ending an open one first as a loss of focus would; the field
    // takes the focus once the frame showing it has been drawn.
    void open(QPointF position);
    // Adds the trimmed text, unless it is blank, then closes the field.
    void commit();
    // Closes the field; nothing is added.
    void cancel();
    // Follows the session's colour and line width while the field is open.
    void refresh();

    // The field; null or hidden while closed.
    InlineTextField *field() const;

private:
    void close();

    QWidget &m_editor;
    AnnotationSession &m_session;
    QPointer<InlineTextField> m_field;
    std::optional<QPointF> m_position;
};

} // namespace pictarra::app
