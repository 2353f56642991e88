#pragma once

#include "app/controls/chrome/ripple_button.h"
#include "app/theme/vesper_palette.h"

#include <functional>

namespace pictarra::app {

struct IconButtonOptions
{
    qreal iconSize = 20;
    // The named colour the icon is drawn in.
    QColor VesperPalette::*color = &VesperPalette::textMuted;
    QString tooltip;
};

// A round, borderless button showing one rounded Material icon (by name): a state layer of the
// icon's colour on hover and press, an ink ripple inside the circle, a focus ring for keyboard
// focus. 40 × 40. A click, Space or Enter calls `onPressed`; without it the button takes no
// input.
class IconButton : public RippleButton
{
    Q_OBJECT
public:
    using Options = IconButtonOptions;
    static constexpr int kSize = 40;

    IconButton(const QString &icon, std::function<void()> onPressed, Options options = {},
               QWidget *parent = nullptr);

    void setIcon(const QString &icon);
    const QString &iconName() const { return m_icon; }
    QSize sizeHint() const override { return QSize(kSize, kSize); }

    void paintOverhang(QPainter &painter) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    Options m_options;
    std::function<void()> m_onPressed;
};

} // namespace pictarra::app
