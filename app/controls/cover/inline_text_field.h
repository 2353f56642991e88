#pragma once

#include <QLineEdit>
#include <QRgb>

namespace pictarra::app {

struct InlineTextFieldInputs
{
    QRgb color = 0xFFFF1F1F;
    double fontSize = 22; // logical pixels
};

// The text typed in place over a picture: one line without border, background or padding, in
// the annotation's colour at weight 600 with a soft dark shadow so that it reads on any
// picture, and a 2 px caret in the same colour. Its top-left is where the first glyph's box
// starts, as with the committed text, and its width follows the content between 60 and 600 px.
//
// Enter asks to submit and Esc to cancel. Focus that moves elsewhere in the window reports
// `focusLost`; a press anywhere else in the window takes the focus away first, so that whatever
// the press does happens after the text has been dealt with. Focus lost to a popup (its own
// context menu) or to another window is not a loss: the text is still being typed.
class InlineTextField : public QLineEdit
{
    Q_OBJECT
public:
    using Inputs = InlineTextFieldInputs;

    static constexpr int kMinimumWidth = 60;
    static constexpr int kMaximumWidth = 600;
    static constexpr int kCaretWidth = 2;

    explicit InlineTextField(QWidget *parent = nullptr);
    ~InlineTextField() override;

    void update(const Inputs &inputs);
    using QLineEdit::update;
    const Inputs &inputs() const { return m_inputs; }

signals:
    void submitted();
    void cancelled();
    void focusLost();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void fitWidth();

    Inputs m_inputs;
    bool m_watching = false;
};

} // namespace pictarra::app
