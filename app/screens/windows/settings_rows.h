#pragma once

#include <QAbstractButton>
#include <QRadioButton>
#include <QWidget>

#include <functional>

namespace pictarra::app {

class StyledText;
class ToggleSwitch;

// A radio row: the whole row picks it (mouse, Space or Enter), its title at size 13.
class OptionRadio : public QRadioButton
{
    Q_OBJECT
public:
    explicit OptionRadio(const QString &title, QWidget *parent = nullptr);

protected:
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A row with a title and a switch at its right; a click anywhere on the row flips the switch.
class SwitchRow : public QWidget
{
    Q_OBJECT
public:
    SwitchRow(const QString &title, bool on, std::function<void(bool)> onChange,
              QWidget *parent = nullptr);
    ToggleSwitch *toggle() const { return m_switch; }
    void setOn(bool on);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ToggleSwitch *m_switch;
};

// A clickable row: a text (cut in the middle when too long) and a chevron at its right.
class ChevronRow : public QAbstractButton
{
    Q_OBJECT
public:
    ChevronRow(const QString &text, std::function<void()> onPressed, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace pictarra::app
