#pragma once

#include "plugins/appearance/appearance.h"

#include <QDBusMessage>
#include <QObject>

#include <optional>

namespace pictarra::plugins {

// The desktop's colour scheme from the XDG desktop portal (org.freedesktop.appearance
// color-scheme), following its SettingChanged signal; without a portal, or when the portal has
// no preference, the lightness of Qt's palette decides.
class QtAppearance final : public QObject, public Appearance
{
    Q_OBJECT
public:
    QtAppearance();

    Brightness platformBrightness() override;
    void setChangeHandler(std::function<void()> handler) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage &message);

private:
    void readPortal();

    // 0 no preference, 1 dark, 2 light; none while the portal has not answered or is missing.
    std::optional<uint> m_colorScheme;
    bool m_portalRead = false;
    std::function<void()> m_handler;
};

// Maps the portal's color-scheme value; none for "no preference" and unknown values.
std::optional<Brightness> brightnessFromColorScheme(uint colorScheme);

} // namespace pictarra::plugins
