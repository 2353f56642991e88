#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QPushButton;

namespace pictarra::app {

// A dialog window over the program's window: a title, one text and two actions, the dismissive
// one first and the confirming one emphasised. While it is open the window behind it takes no
// input: a click there, Esc, or closing the dialog ends it without an answer, and so does the
// window behind it going away.
class ModalDialog : public QWidget
{
    Q_OBJECT
public:
    struct Content
    {
        QString title;
        QString text;
        QString dismissLabel;
        QString confirmLabel; // the emphasised action
    };

    ModalDialog(const Content &content, QWidget *host);
    ~ModalDialog() override;

    const Content &content() const { return m_content; }
    // Answers as if the user had pressed an action (true = confirm) or clicked outside (none).
    void answer(std::optional<bool> answer);

signals:
    // -1 no answer, 0 dismiss, 1 confirm
    void answered(int answer);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeOverHost();

    Content m_content;
    QPointer<QWidget> m_hostWindow;
    bool m_done = false;
};

// Shows the dialog over `host` and completes with the user's answer; none when dismissed by a
// click outside, Esc, closing it, or when the host goes away.
QCoro::Task<std::optional<bool>> showModalDialog(QWidget *host, ModalDialog::Content content);

} // namespace pictarra::app
