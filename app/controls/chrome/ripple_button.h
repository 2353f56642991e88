#pragma once

#include "app/controls/chrome/overhang.h"

#include <QAbstractButton>

class QPainterPath;

namespace pictarra::app {

class Ripple;

// What the program's ink buttons share: an ink ripple from the press point (from the centre
// for Enter, which clicks as Space does), a state layer on hover and press, and a focus ring
// redrawn as keyboard focus comes and goes. Subclasses paint their own shape and face.
class RippleButton : public QAbstractButton, public Overhanging
{
    Q_OBJECT
public:
    explicit RippleButton(QWidget *parent = nullptr);

    qreal overhangReach() const override { return 4; }

protected:
    // The state layer of `ink` over `shape` while hovered (8 %) or pressed (12 %), then the
    // ripple in `ink` inside it. `ink`'s own alpha is replaced.
    void paintInk(QPainter &painter, const QPainterPath &shape, const QColor &ink) const;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Ripple *m_ripple;
};

} // namespace pictarra::app
