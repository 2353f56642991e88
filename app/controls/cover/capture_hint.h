#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace pictarra::app {

// What the hint is drawn with, taken from the theme in force for `widget`.
struct CaptureHintStyle
{
    QColor card;
    QColor hairline;
    QColor text;
    QColor buttonFill;
    QColor buttonText;
    QFont label;
    QFont buttonLabel;
    QFont buttonIcon;
};
CaptureHintStyle captureHintStyle(const QWidget *widget);

// The pill that tells the user what to do while no region is shown. In record mode it also
// offers "Full screen", which takes the whole monitor as the area to record.
class CaptureHint : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kTop = 24;

    // `onFullScreen` present: record mode.
    explicit CaptureHint(std::function<void()> onFullScreen, QWidget *parent = nullptr);

    QString text() const;
    // The "Full screen" button, a sibling shown over the pill; none in screenshot mode.
    QAbstractButton *fullScreenButton() const { return m_button; }

    QSize sizeHint() const override;
    // Centred horizontally in the parent, kTop from its top.
    void placeInParent();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QMargins padding() const;
    void restyle();

    QAbstractButton *m_button = nullptr;
    CaptureHintStyle m_style;
};

} // namespace pictarra::app
