/*
 * Paints each picture on the calling thread and emits it before request returns; a request that
 * comes before ready, or with an empty size, is dropped.
 */
#include "app/controls/hero/cpu_hero_renderer.h"

#include "app/controls/hero/hero_picture.h"

#include <QTimer>

namespace pictarra::app {

CpuHeroRenderer::CpuHeroRenderer()
{
    QTimer::singleShot(0, this, [this] { setState(State::ready); });
}

void CpuHeroRenderer::request(QSize pixels, const Uniforms &uniforms)
{
    if (state() != State::ready || pixels.isEmpty())
        return;
    QImage image(pixels, QImage::Format_RGB32);
    paintHeroPicture(image, uniforms);
    emit rendered(image);
}

} // namespace pictarra::app
