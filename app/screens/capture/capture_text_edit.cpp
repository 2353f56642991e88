#include "app/screens/capture/capture_text_edit.h"

#include "app/controls/annotation/annotation_session.h"
#include "app/controls/cover/inline_text_field.h"

#include <QTimer>
#include <QWidget>

namespace pictarra::app {

CaptureTextEdit::CaptureTextEdit(QWidget &editor, AnnotationSession &session)
    : m_editor(editor)
    , m_session(session)
{ }

CaptureTextEdit::~CaptureTextEdit()
{
    // Gone before the editor's other parts: hiding a focused field must not commit into them.
    if (m_field) {
        m_field->disconnect();
        delete m_field;
    }
}

InlineTextField *CaptureTextEdit::field() const
{
    return m_field;
}

void CaptureTextEdit::open(QPointF position)
{
    if (m_position)
        commit();
    if (!m_field) {
        m_field = new InlineTextField(&m_editor);
        QObject::connect(m_field, &InlineTextField::submitted, m_field, [this] { commit(); });
        QObject::connect(m_field, &InlineTextField::focusLost, m_field, [this] { commit(); });
        QObject::connect(m_field, &InlineTextField::cancelled, m_field, [this] { cancel(); });
    }
    m_position = position;
    m_field->clear();
    refresh();
    m_field->move(position.toPoint());
    m_field->show();
    m_field->raise();
    const QPointer<InlineTextField> field = m_field;
    QTimer::singleShot(0, field, [this, field] {
        if (field && m_position && field->isVisible())
            field->setFocus(Qt::OtherFocusReason);
    });
}

void CaptureTextEdit::refresh()
{
    if (!m_field || !m_position)
        return;
    m_field->update(
        { .color = m_session.color(), .fontSize = textFontSizeFor(m_session.strokeWidth()) });
}

void CaptureTextEdit::commit()
{
    if (!m_position)
        return;
    const QPointF position = *m_position;
    const QString text = m_field ? m_field->text().trimmed() : QString();
    // Closed before the text is added: the change the session reports rebuilds the editor,
    // which must already see no field.
    close();
    if (!text.isEmpty())
        m_session.addText(position, text);
}

void CaptureTextEdit::cancel()
{
    if (m_position)
        close();
}

void CaptureTextEdit::close()
{
    m_position.reset();
    if (m_field) {
        // Hiding the focused field moves the focus, which reports a loss that finds the edit
        // already over.
        m_field->hide();
        m_field->clear();
    }
    // Once the frame without the field is drawn, the editor's keys work again, unless a new
    // field has been opened meanwhile.
    QPointer<QWidget> editor(&m_editor);
    QTimer::singleShot(0, &m_editor, [this, editor] {
        if (editor && !m_position && editor->isVisible())
            editor->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace pictarra::app
