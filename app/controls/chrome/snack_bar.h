#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace pictarra::app {

// What the bar is drawn with, taken from the theme in force for `widget`.
struct SnackBarStyle
{
    QColor card;
    QColor text;
    QFont label;
};
SnackBarStyle snackBarStyle(const QWidget *widget);

// A short message at the bottom of its parent for a few seconds. Messages that come while one
// is shown wait their turn; each gets the whole duration. It lets the pointer through, so the
// editor under it keeps working.
class SnackBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDuration { 4000 };
    static constexpr int kBottomMargin = 24;

    explicit SnackBar(QWidget *parent, std::chrono::milliseconds duration = kDefaultDuration);

    void showMessage(const QString &message);

    // The message on screen now; empty between messages.
    QString message() const { return m_message; }
    QStringList pending() const { return m_pending; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNext();
    void place();

    std::chrono::milliseconds m_duration;
    QString m_message;
    QStringList m_pending;
    QTimer m_timer;
    SnackBarStyle m_style;
};

} // namespace pictarra::app
