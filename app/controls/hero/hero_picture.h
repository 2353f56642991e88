#pragma once

#include <QImage>

#include <array>

namespace pictarra::app {

// The animated background's picture drawn on the CPU: the same picture as shaders/hero.frag,
// pixel for pixel up to rounding, for machines where OpenGL itself would run on the CPU (a
// software rasteriser costs more than this and keeps its large driver loaded).
//
// `uniforms` are the shader's six: width, height (of `target`, in its pixels), time in seconds,
// pointer x, pointer y measured from the bottom, 1 light / 0 dark. `target` must be
// Format_RGB32; every pixel of it is written.
void paintHeroPicture(QImage &target, const std::array<float, 6> &uniforms);

} // namespace pictarra::app
