/*
 * Keeps one application-wide brightness and lets single widgets override it through a dynamic
 * property. markThemeBrightness writes the property, and themeBrightnessOf climbs the parent chain
 * until it finds one, falling back to the shared holder.
 */
#include "app/theme/theme_brightness.h"

#include <QVariant>
#include <QWidget>

namespace pictarra::app {

namespace {

constexpr const char *kBrightnessProperty = "pictarraThemeBrightness";

} // namespace

void AppBrightness::setValue(plugins::Brightness brightness)
{
    if (brightness == m_value)
        return;
    m_value = brightness;
    emit changed(brightness);
}

AppBrightness &appBrightness()
{
    static AppBrightness holder;
    return holder;
}

plugins::Brightness themeBrightnessOf(const QWidget *widget)
{
    // A null widget skips the loop and gets the application's value.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant marked = w->property(kBrightnessProperty);
        if (marked.isValid())
            return plugins::Brightness(marked.toInt());
    }
    return appBrightness().value();
}

void markThemeBrightness(QWidget *widget, plugins::Brightness brightness)
{
    widget->setProperty(kBrightnessProperty, int(brightness));
}

} // namespace pictarra::app
