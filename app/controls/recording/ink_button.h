#pragma once

#include "app/controls/chrome/ripple_button.h"
#include "app/theme/vesper_palette.h"

#include <QPainterPath>

#include <functional>

namespace pictarra::app {

// The common part of the recording controls' buttons: a state layer on hover and press and an
// ink ripple, both clipped to the button's rounded shape, a focus ring for keyboard focus, and
// Enter as well as Space for a click. Subclasses paint their face over it.
class InkButton : public RippleButton
{
    Q_OBJECT
public:
    // A radius of -1 makes a stadium (or a circle for a square button).
    InkButton(std::function<void()> onPressed, qreal radius, QWidget *parent = nullptr);

    void paintOverhang(QPainter &painter) const override;

protected:
    QPainterPath shape() const;
    qreal radius() const;
    // The colour of the hover layer and the ripple.
    virtual QColor ink(const VesperPalette &colors) const { return colors.text; }
    // Under the state layer (a fill of the button's own).
    virtual void paintBackground(QPainter &, const VesperPalette &) { }
    virtual void paintFace(QPainter &painter, const VesperPalette &colors) = 0;

    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_onPressed;
    qreal m_radius;
};

// Draws one rounded icon by name centred in `box`.
void drawIcon(QPainter &painter, const QRectF &box, const QString &icon, qreal size,
              const QColor &color);

} // namespace pictarra::app
