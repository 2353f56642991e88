#pragma once

#include "app/controls/recording/option_toggle.h"

namespace pictarra::app {

// An on/off option as a text button with its icon: the caption in the text colour while on and
// muted while off.
class QuickToggle : public OptionToggle
{
    Q_OBJECT
public:
    explicit QuickToggle(Inputs inputs, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintFace(QPainter &painter, const VesperPalette &colors) override;
    QColor ink(const VesperPalette &colors) const override;
    void showValue() override { updateGeometry(); }
};

} // namespace pictarra::app
