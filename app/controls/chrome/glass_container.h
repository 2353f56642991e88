#pragma once

#include "app/controls/chrome/backdrop.h"
#include "app/controls/chrome/overhang.h"

#include <QMargins>
#include <QWidget>

namespace pictarra::app {

struct GlassContainerOptions
{
    QMargins padding { 16, 16, 16, 16 };
    qreal radius = 20;
    qreal blur = 14; // sigma of the Gaussian, logical pixels
};

// The glass panel: what lies behind it, clipped to its rounded rectangle, through the saturation
// matrix (1.3) and a Gaussian blur (`blur`, sigma in logical pixels), under `glassFill` with a
// one-pixel `hairline` border; the child sits inside `padding`. Glass surfaces inside the panel
// see the panel as their backdrop.
class GlassContainer : public QWidget, public BackdropSource, public OverhangHost, public OpaqueGlass
{
    Q_OBJECT
public:
    using Options = GlassContainerOptions;

    explicit GlassContainer(QWidget *child = nullptr, Options options = {},
                            QWidget *parent = nullptr);

    // Replaces the child (the old one is deleted).
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }
    const Options &options() const { return m_options; }

    QWidget *backdropWidget() override { return this; }
    Picture backdropPicture() override;

    // All but the rounded corners.
    QRegion opaqueRegion() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Options m_options;
    QWidget *m_child = nullptr;
    BackdropBlur m_blur;
};

// The saturation factor of glass panels.
inline constexpr qreal kGlassSaturation = 1.3;

} // namespace pictarra::app
