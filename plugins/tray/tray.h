#pragma once

#include <QString>
#include <vector>

namespace pictarra::plugins {

struct TrayMenuItem
{
    int id = -1;        // given by the tray when the menu is built
    QString key;        // empty for a separator
    QString label;
    bool separator = false;
};

class TrayListener
{
public:
    virtual ~TrayListener() = default;
    virtual void onTrayIconMouseDown() {}
    virtual void onTrayIconMouseUp() {}
    virtual void onTrayIconRightMouseDown() {}
    virtual void onTrayIconRightMouseUp() {}
    virtual void onTrayMenuItemClick(const TrayMenuItem &item) { (void)item; }
    // The desktop's tray came or went after start-up.
    virtual void onTrayAvailabilityChanged(bool available) { (void)available; }
};

class Tray
{
public:
    virtual ~Tray() = default;
    virtual void addListener(TrayListener *listener) = 0;
    virtual void removeListener(TrayListener *listener) = 0;
    // Whether the desktop has a system tray at this moment.
    virtual bool isAvailable() = 0;
    // Path of an image file (PNG/ICO/SVG); the icon is shown as soon as a tray exists.
    virtual void setIcon(const QString &path) = 0;
    virtual void setToolTip(const QString &toolTip) = 0;
    // Builds the menu; assigns each item's id and returns the items with their ids.
    virtual std::vector<TrayMenuItem> setContextMenu(const std::vector<TrayMenuItem> &items) = 0;
    virtual void popUpContextMenu() = 0;
    virtual void destroy() = 0;
};

} // namespace pictarra::plugins
