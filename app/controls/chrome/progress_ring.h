#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QTimer;

namespace pictarra::app {

// An indeterminate circular progress indicator in the accent colour. It animates only while
// shown.
class ProgressRing : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressRing(int diameter = 20, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    QTimer *m_timer;
    QElapsedTimer m_clock;
};

} // namespace pictarra::app
