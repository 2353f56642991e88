#pragma once

#include "app/controls/hero/hero_renderer.h"

namespace pictarra::app {

// The background's picture drawn on the CPU (hero_picture.h), at a quarter of the logical
// resolution: a few thousand pixels, drawn right when asked.
class CpuHeroRenderer : public HeroRenderer
{
    Q_OBJECT
public:
    // Ready once the event loop runs, so that the owner can connect first.
    CpuHeroRenderer();

    qreal renderScale() const override { return 0.25; }
    // Each new picture repaints the whole window in software (glass, text and all), which costs
    // far more than the picture: the slow drift looks the same at ten pictures a second.
    int ticksPerFrame() const override { return 3; }
    bool drawsOnCpu() const override { return true; }
    void request(QSize pixels, const Uniforms &uniforms) override;
};

} // namespace pictarra::app
