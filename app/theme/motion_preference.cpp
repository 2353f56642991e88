/*
 * Holds one process-wide animation flag, fed by the desktop's setting, and signals listeners when
 * it changes.
 */
#include "app/theme/motion_preference.h"

#include "plugins/appearance/appearance.h"

namespace pictarra::app {

void MotionPreference::setAnimationsDisabled(bool disabled)
{
    // Repeated notifications with the same value emit nothing.
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    emit changed();
}

MotionPreference &motionPreference()
{
    static MotionPreference preference;
    return preference;
}

void followDesktopAnimations(plugins::Appearance &appearance)
{
    plugins::Appearance *source = &appearance;
    // For the life of the program, as the appearance plugin's.
    source->addAnimationsChangeHandler(
        [source] { motionPreference().setAnimationsDisabled(!source->animationsEnabled()); });
    // The handler reports only later changes, so the current value is read here once.
    motionPreference().setAnimationsDisabled(!source->animationsEnabled());
}

} // namespace pictarra::app
