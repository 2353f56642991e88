#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace pictarra::app {

// A dialog window over the program's window: a title, one content widget and up to two
// actions, the dismissive one (a text button) first and the confirming one emphasised (filled).
// It draws its own surface: `surface` with corners of 20 and a hairline border, the title in
// "Outfit" 18 bold. While it is open the window behind is dimmed and nothing in it reacts: a
// click there ends the dialog without an answer, keys and wheel turns go nowhere. Esc, a close
// request and the window behind going away also end it without an answer. A content that takes
// input has the keyboard when the dialog opens, otherwise the emphasised action has it.
class ModalDialog : public QWidget
{
    Q_OBJECT
public:
    // A dialog whose content is a text.
    struct Content
    {
        QString title;
        QString text;
        QString dismissLabel; // empty: no dismissive action
        QString confirmLabel; // the emphasised action; empty: none
    };

    ModalDialog(const Content &content, QWidget *host);
    // Any content between the title and the actions; the dialog takes `body` over. An empty
    // label leaves that action out (a notice with only "OK", a recorder with only "Cancel").
    ModalDialog(const QString &title, QWidget *body, const QString &dismissLabel,
                const QString &confirmLabel, QWidget *host);
    ~ModalDialog() override;

    QString title() const;
    // The text of a text dialog; empty for one with a content widget.
    QString text() const;
    QWidget *body() const { return m_body; }
    // Null when the dialog has no such action.
    QPushButton *dismissButton() const { return m_dismiss; }
    QPushButton *confirmButton() const { return m_confirm; }

    // Shows the dialog over its host's window and starts keeping input away from that window.
    void open();
    // Ends the dialog as if the user had pressed an action (true = confirm, false = dismiss) or
    // clicked outside it (none). Only the first answer counts; the dialog deletes itself later.
    void answer(std::optional<bool> answer);

signals:
    void answered(std::optional<bool> answer);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ModalDialog(const QString &title, QWidget *host);
    void addBody(QWidget *body);
    void addActions(const QString &dismissLabel, const QString &confirmLabel);
    bool isBehind(QObject *object) const;
    void placeOverHost();

    QPointer<QWidget> m_hostWindow;
    // Whether the corners can be see-through (a compositing desktop) or are cut out.
    bool m_translucent = false;
    QPointer<QWidget> m_scrim;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QWidget *m_body = nullptr;
    QPushButton *m_dismiss = nullptr;
    QPushButton *m_confirm = nullptr;
    bool m_open = false;
    bool m_done = false;
    // Someone awaits the answer and deletes the dialog once it has read it.
    bool m_awaited = false;

    friend QCoro::Task<std::optional<bool>> showModalDialog(ModalDialog *dialog);
};

// Shows a text dialog over `host` and completes with the answer: true for the confirming
// action, false for the dismissive one, none for anything else.
QCoro::Task<std::optional<bool>> showModalDialog(QWidget *host, ModalDialog::Content content);

// Shows a dialog the caller built (any content) and completes with its answer. The dialog and
// its content can still be read right after the await; the dialog is deleted later.
QCoro::Task<std::optional<bool>> showModalDialog(ModalDialog *dialog);

} // namespace pictarra::app
