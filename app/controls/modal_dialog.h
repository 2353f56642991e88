#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace pictarra::app {

// A modal dialog drawn inside the window over a dimming scrim: a title, one text and two
// actions, the dismissive one first. A click on the scrim or Esc closes it without an answer.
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

    const Content &content() const { return m_content; }
    // Answers as if the user had pressed an action (true = confirm) or clicked outside (none).
    void answer(std::optional<bool> answer);

signals:
    // -1 no answer, 0 dismiss, 1 confirm
    void answered(int answer);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutPanel();

    Content m_content;
    QWidget *m_panel = nullptr;
    bool m_done = false;
};

// Shows the dialog over `host` and completes with the user's answer; none when dismissed by a
// click outside, Esc, or when the host goes away.
QCoro::Task<std::optional<bool>> showModalDialog(QWidget *host, ModalDialog::Content content);

} // namespace pictarra::app
