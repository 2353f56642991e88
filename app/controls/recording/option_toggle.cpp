/*
 * Keeps an on/off value that a click only reports, inverted, to the owner; setValue stores the new
 * one and then brings the checked state, accessible name, subclass hook and painting into line.
 */
#include "app/controls/recording/option_toggle.h"

namespace pictarra::app {

OptionToggle::OptionToggle(Inputs inputs, qreal radius, QWidget *parent)
    : InkButton([this] {
        // A copy: the call may replace the control.
        if (const std::function<void(bool)> changed = m_inputs.onChanged)
            changed(!m_inputs.value);
    },
                radius, parent)
    , m_inputs(std::move(inputs))
{
    setAccessibleName(caption());
}

QString OptionToggle::caption() const
{
    return m_inputs.label + QStringLiteral(": ") +
        (m_inputs.value ? QStringLiteral("on") : QStringLiteral("off"));
}

void OptionToggle::setValue(bool value)
{
    // An equal value returns early, which spares the subclass hook and the repaint.
    if (value == m_inputs.value)
        return;
    m_inputs.value = value;
    if (isCheckable())
        setChecked(value);
    setAccessibleName(caption());
    showValue();
    update();
}

} // namespace pictarra::app
