#pragma once

#include "app/controls/chrome/backdrop.h"
#include "app/controls/chrome/overhang.h"

#include <QAbstractButton>

#include <functional>

namespace pictarra::app {

class Ripple;

struct PillButtonOptions
{
    QString icon; // a Material icon name ("photo_camera"); none when empty
    bool glass = false;
    bool compact = false;
};

// A stadium-shaped button: optional icon, 8 pixels, label ("Urbanist" 600, letter spacing 0.2).
// Gradient form: the accent gradient with its glow, content in the dark text colour. Glass form:
// what lies behind blurred (sigma 6) under the faint fill with an outline border, content in the
// text colour. Compact: icon 15, text 13, padding 16 × 8; full size: icon 18, text 15, padding
// 28 × 15. A click anywhere, Space or Enter calls `onPressed`; the ink ripple stays inside the
// stadium. Without `onPressed` it takes no input. The glow and the focus ring lie outside the
// button: its OverhangHost (glass panel, window bar, background) paints them.
class PillButton : public QAbstractButton, public Overhanging
{
    Q_OBJECT
public:
    using Options = PillButtonOptions;

    PillButton(const QString &label, std::function<void()> onPressed, Options options = {},
               QWidget *parent = nullptr);

    const Options &options() const { return m_options; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The glow of the gradient form and the keyboard focus ring, painted by the host beneath.
    void paintOverhang(QPainter &painter) const override;
    qreal overhangReach() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    QColor contentColor() const;
    QFont labelFont() const;
    qreal iconSize() const;
    bool showsFocusRing() const;

    Options m_options;
    std::function<void()> m_onPressed;
    Ripple *m_ripple;
    BackdropBlur m_blur;
};

} // namespace pictarra::app
