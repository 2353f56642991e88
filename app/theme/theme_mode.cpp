/*
 * Stores the shared theme mode and emits changed when setValue is given a different one.
 */
#include "app/theme/theme_mode.h"

namespace pictarra::app {

void ThemeModeHolder::setValue(ThemeMode mode)
{
    if (mode == m_value)
        return;
    m_value = mode;
    emit changed(mode);
}

ThemeModeHolder &themeMode()
{
    static ThemeModeHolder holder;
    return holder;
}

} // namespace pictarra::app
