#pragma once

#include "app/controls/recording/ink_button.h"

namespace pictarra::app {

// An on/off text button with an icon: the on-icon in the accent colour while on, the off-icon
// muted while off; the text "label: on" or "label: off", in the text colour while on and muted
// while off. A click calls `onChanged` with the opposite value.
class QuickToggle : public InkButton
{
    Q_OBJECT
public:
    struct Inputs
    {
        QString onIcon;
        QString offIcon;
        QString label;
        bool value = false;
        std::function<void(bool)> onChanged;
    };

    explicit QuickToggle(Inputs inputs, QWidget *parent = nullptr);
    void setValue(bool value);
    bool value() const { return m_inputs.value; }
    // "Computer audio: on"
    QString caption() const;

    QSize sizeHint() const override;

protected:
    void paintFace(QPainter &painter, const VesperPalette &colors) override;
    QColor ink(const VesperPalette &colors) const override;

private:
    Inputs m_inputs;
};

} // namespace pictarra::app
