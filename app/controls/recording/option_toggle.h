#pragma once

#include "app/controls/recording/ink_button.h"

namespace pictarra::app {

// An on/off recording option in a row of them (computer audio, microphone): its icon is the
// on-icon in the accent colour while on and the off-icon muted while off, and it is named
// "label: on" or "label: off". A click reports the opposite value to `onChanged` and flips
// nothing by itself: the value comes from setValue.
class OptionToggle : public InkButton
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

    void setValue(bool value);
    bool value() const { return m_inputs.value; }
    // "Computer audio: on"
    QString caption() const;

protected:
    // A radius of -1 makes a stadium (or a circle for a square button).
    OptionToggle(Inputs inputs, qreal radius, QWidget *parent);

    // Tells the value beyond the accessible name (a tooltip); called by setValue.
    virtual void showValue() { }
    const QString &label() const { return m_inputs.label; }
    const QString &icon() const { return m_inputs.value ? m_inputs.onIcon : m_inputs.offIcon; }
    QColor iconColor(const VesperPalette &colors) const
    {
        return m_inputs.value ? colors.accent : colors.textMuted;
    }

private:
    Inputs m_inputs;
};

} // namespace pictarra::app
