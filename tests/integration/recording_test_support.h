#pragma once

#include "app/controls/recording/option_menu.h"
#include "app/models/recording_settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QWidget>

namespace pictarra::testing {

// The keys of the settings file's "recording" object whose values differ.
inline QStringList changedKeys(const app::RecordingSettings &before,
                               const app::RecordingSettings &after)
{
    const QJsonObject a = QJsonDocument::fromJson(before.toJson().serialize()).object();
    const QJsonObject b = QJsonDocument::fromJson(after.toJson().serialize()).object();
    QStringList keys;
    for (auto it = a.begin(); it != a.end(); ++it) {
        if (b.value(it.key()) != it.value())
            keys << it.key();
    }
    return keys;
}

// The menu a drop-down has open (menus are pop-ups parented to their control).
inline app::OptionMenu *openMenu(QWidget *control)
{
    for (app::OptionMenu *menu : control->findChildren<app::OptionMenu *>()) {
        if (menu->isVisible())
            return menu;
    }
    return nullptr;
}

} // namespace pictarra::testing
