#pragma once

#include "app/models/app_settings.h"

#include <QObject>

namespace pictarra::app {

// Process-wide holder of the theme mode in force; the root repaints when it changes.
class ThemeModeHolder : public QObject
{
    Q_OBJECT
public:
    ThemeMode value() const { return m_value; }
    void setValue(ThemeMode mode);
    // The desktop's brightness changed: whoever follows `system` repaints.
    void platformChanged() { emit changed(m_value); }

signals:
    void changed(pictarra::app::ThemeMode mode);

private:
    ThemeMode m_value = ThemeMode::system;
};

ThemeModeHolder &themeMode();

} // namespace pictarra::app
