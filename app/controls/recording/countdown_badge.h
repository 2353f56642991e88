#pragma once

#include <QWidget>

namespace pictarra::app {

// The round badge that counts down before a recording starts. Never takes the pointer.
class CountdownBadge : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 120;

    explicit CountdownBadge(QWidget *parent = nullptr);
    void setCount(int count);
    int count() const { return m_count; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count = 3;
};

} // namespace pictarra::app
