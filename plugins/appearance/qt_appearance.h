#pragma once

#include "plugins/appearance/appearance.h"

#include <QDBusMessage>
#include <QObject>

#include <map>
#include <optional>

namespace pictarra::plugins {

// The desktop's colour scheme from the XDG desktop portal (org.freedesktop.appearance
// color-scheme), following its SettingChanged signal; without a portal, or when the portal has
// no preference, the lightness of the desktop's palette decides: the platform theme's, filled
// in by the style's (what Qt lays the application's own palette over). Animations follow the
// portal's org.gnome.desktop.interface enable-animations; without it they are on.
class QtAppearance final : public QObject, public Appearance
{
    Q_OBJECT
public:
    QtAppearance();

    Brightness platformBrightness() override;
    int addChangeHandler(std::function<void()> handler) override;
    void removeChangeHandler(int id) override;
    bool animationsEnabled() override;
    int addAnimationsChangeHandler(std::function<void()> handler) override;
    void removeAnimationsChangeHandler(int id) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage &message);

private:
    void readPortal();
    bool portalDecides() const;
    void notify();

    // 0 no preference, 1 dark, 2 light; none while the portal has not answered or is missing.
    std::optional<uint> m_colorScheme;
    bool m_portalRead = false;
    // The desktop palette's brightness when last looked at.
    Brightness m_paletteBrightness = Brightness::light;
    std::map<int, std::function<void()>> m_handlers;
    int m_nextHandler = 1;
    // None while unread, or when the portal does not have the setting.
    std::optional<bool> m_animations;
    bool m_animationsRead = false;
    std::map<int, std::function<void()>> m_animationsHandlers;
};

// Maps the portal's color-scheme value; none for "no preference" and unknown values.
std::optional<Brightness> brightnessFromColorScheme(uint colorScheme);

} // namespace pictarra::plugins
