#pragma once

#include "plugins/window_manager/window_manager.h"

#include <QObject>

class QWidget;

namespace pictarra::app {

// The brightness of the theme in force for the whole application. applyAppTheme sets it; the
// controls that keep pictures of their own (the animated background) follow `changed`.
class AppBrightness : public QObject
{
    Q_OBJECT
public:
    plugins::Brightness value() const { return m_value; }
    void setValue(plugins::Brightness brightness);

signals:
    void changed(pictarra::plugins::Brightness brightness);

private:
    plugins::Brightness m_value = plugins::Brightness::light;
};

AppBrightness &appBrightness();

// The theme brightness for `widget`: the nearest one given to it or an ancestor with
// setThemeBrightness, else the application's.
plugins::Brightness themeBrightnessOf(const QWidget *widget);

// Marks `widget` and everything inside it as drawn in `brightness` regardless of the
// application's theme; nothing else (the Qt palette) changes. See also setWindowTheme.
void markThemeBrightness(QWidget *widget, plugins::Brightness brightness);

} // namespace pictarra::app
