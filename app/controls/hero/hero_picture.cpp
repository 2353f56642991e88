/*
 * Computes the picture in plain floats: a three-colour gradient, four drifting lights, a glow at
 * the pointer and a faint sheen, in a dark and a light form that are blended at the end. One loop
 * first fills a table with what depends on the column; the row loop then works out its own share
 * and joins the two at each pixel. Colours may leave the range 0 to 1 on the way and are clamped
 * when they become bytes.
 */
#include "app/controls/hero/hero_picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pictarra::app {

namespace {

struct Rgb
{
    float r, g, b;
};

Rgb operator+(Rgb a, Rgb b)
{
    return { a.r + b.r, a.g + b.g, a.b + b.b };
}
Rgb operator*(Rgb a, float f)
{
    return { a.r * f, a.g * f, a.b * f };
}
Rgb mix(Rgb a, Rgb b, float t)
{
    // Gives a at t = 0 and b at t = 1; t is not clamped here.
    return a + (Rgb { b.r - a.r, b.g - a.g, b.b - a.b } * t);
}
float mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

// A soft round light: (1 / (1 + |d / r|²))², with 1 / r given.
float blob(float x, float y, float cx, float cy, float inverseRadius)
{
    const float dx = (x - cx) * inverseRadius;
    const float dy = (y - cy) * inverseRadius;
    // The light is 1 at its centre, (1/2)² = 0.25 at one radius and (1/5)² = 0.04 at two, so it
    // fades without an edge.
    const float f = 1.f / (1.f + dx * dx + dy * dy);
    return f * f;
}

quint8 toByte(float v)
{
    // Adding a half rounds to the nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut to
    // 255.
    return quint8(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

} // namespace

// Follows shaders/hero.frag step by step; the names are the shader's. What depends only on the
// column or only on the row (the waves that bend space, the sheen split with the angle-sum rule)
// is worked out once per column and row, which leaves no trigonometry per pixel.
void paintHeroPicture(QImage &target, const std::array<float, 6> &uniforms)
{
    const int columns = target.width();
    const int rows = target.height();
    if (columns <= 0 || rows <= 0 || target.format() != QImage::Format_RGB32)
        return;
    const float width = uniforms[0], height = uniforms[1], t = uniforms[2];
    const float light = uniforms[5];
    // Lengths are in units of the shorter side, from the centre, so lights stay round at any
    // shape: at 400 by 200, x runs from -1 to 1 and y from -0.5 to 0.5.
    const float unit = std::min(width, height);
    if (unit <= 0)
        return;

    const float pointerX = (uniforms[3] - 0.5f * width) / unit;
    // Turns the pointer's height from the bottom into the top-down direction of the rows: at 200
    // by 200, a pointer 150 up gives (50 - 100) / 200 = -0.25, above the centre.
    const float pointerY = ((height - uniforms[4]) - 0.5f * height) / unit;

    // baseGradient
    const float centreX = width * 0.72f, centreY = height * 0.12f;
    const float inverseGradientRadius = 1.f / (1.3f * unit);
    const Rgb c0 = mix(Rgb { 0.024f, 0.224f, 0.278f }, Rgb { 0.761f, 0.882f, 0.965f }, light);
    const Rgb c1 = mix(Rgb { 0.016f, 0.078f, 0.102f }, Rgb { 0.933f, 0.965f, 0.988f }, light);
    const Rgb c2 = mix(Rgb { 0.008f, 0.047f, 0.059f }, Rgb { 0.867f, 0.933f, 0.980f }, light);

    // The drifting lights.
    const float s1 = std::sin(0.19f * t);
    const float co1 = std::cos(0.19f * t);
    // Sine and cosine of the doubled angle, from the two values above, without two more calls.
    const float s2 = 2.f * s1 * co1;
    const float co2 = co1 * co1 - s1 * s1;
    const float l1x = 0.40f * s1 + 0.08f, l1y = -0.30f + 0.16f * co2;
    const float l2x = -0.46f + 0.14f * co1, l2y = 0.26f * s2;
    const float l3x = 0.32f * co2, l3y = 0.40f - 0.12f * s1;
    // The fourth light goes 55% of the way from its own drift to the pointer: with drift 0 and
    // pointer 0.4 it stands at 0.22.
    const float l4x = mix(0.10f * s2, pointerX, 0.55f);
    const float l4y = mix(0.06f * co1, pointerY, 0.55f);

    const Rgb teal { 0.122f, 0.592f, 0.690f };
    const Rgb cyan { 0.247f, 0.737f, 0.788f };
    const Rgb deep { 0.102f, 0.380f, 0.620f };
    const Rgb mint { 0.380f, 0.830f, 0.780f };
    const float glowStrength = mix(0.10f, 0.12f, light);
    const float sheenStrength = mix(0.018f, 0.012f, light);

    // Per column: p.x, the wave that moves q.y, and the column's half of the sheen's angle.
    struct Column
    {
        float px, pixelX, qyShift, sinF, cosF;
    };
    std::vector<Column> byColumn(static_cast<size_t>(columns));
    for (int x = 0; x < columns; ++x) {
        const float pixelX = float(x) + 0.5f;
        const float px = (pixelX - 0.5f * width) / unit;
        const float qyShift = 0.07f * std::cos(2.3f * px - 0.37f * t);
        // The sheen's full angle is 9 qx + 7 qy + 0.6 t. The terms fixed by the column go here and
        // the rest into g below, so a change to either factor must be made in both.
        const float f = 9.f * px + 7.f * qyShift;
        byColumn[size_t(x)] = { px, pixelX, qyShift, std::sin(f), std::cos(f) };
    }

    for (int y = 0; y < rows; ++y) {
        // Top-down pixel centres, as the shader's px.
        const float pixelY = float(y) + 0.5f;
        const float py = (pixelY - 0.5f * height) / unit;
        const float qxShift = 0.07f * std::sin(2.7f * py + 0.41f * t);
        const float g = 7.f * py + 9.f * qxShift + 0.6f * t;
        const float sinG = std::sin(g), cosG = std::cos(g);
        const float qy0 = py;
        const float dyGradient = pixelY - centreY;
        auto *line = reinterpret_cast<QRgb *>(target.scanLine(y));
        for (int x = 0; x < columns; ++x) {
            const Column &c = byColumn[size_t(x)];
            const float qx = c.px + qxShift;
            const float qy = qy0 + c.qyShift;

            const float b1 = blob(qx, qy, l1x, l1y, 1.f / 0.42f);
            const float b2 = blob(qx, qy, l2x, l2y, 1.f / 0.36f);
            const float b3 = blob(qx, qy, l3x, l3y, 1.f / 0.32f);
            const float b4 = blob(qx, qy, l4x, l4y, 1.f / 0.26f);

            const float dxGradient = c.pixelX - centreX;
            const float along = std::min(
                1.f, std::sqrt(dxGradient * dxGradient + dyGradient * dyGradient) *
                    inverseGradientRadius);
            // Both branches give c1 at 0.55, so no seam shows. At 0.775 the second gives 0.225 /
            // 0.45 = 0.5, halfway from c1 to c2.
            const Rgb colour = along < 0.55f ? mix(c0, c1, along / 0.55f)
                                             : mix(c1, c2, (along - 0.55f) / 0.45f);

            const float total = b1 + b2 + b3 + b4;
            const Rgb lights = teal * b1 + deep * (b2 * 0.9f) + cyan * (b3 * 0.8f) +
                mint * (b4 * 0.7f);
            // On dark the lights are added to the gradient.
            const Rgb darkResult = colour + lights * 0.55f;
            // Dividing by the total leaves the lights' weighted mean colour; the floor avoids a
            // division by zero far from them all.
            const Rgb hue = lights * (1.f / std::max(0.001f, total));
            // On light, adding would wash out to white, so the gradient is tinted towards that hue
            // instead. A total of 1 gives 0.3 × 0.55, about 17% of the way; from a total of 2 the
            // first factor stays at 0.6.
            const Rgb lightResult =
                mix(colour, mix(colour, hue, 0.55f), std::clamp(total * 0.30f, 0.f, 0.6f));

            const float glowAtPointer =
                blob(c.px, py, pointerX, pointerY, 1.f / 0.16f) * glowStrength;
            // sin(f + g) by the angle-sum rule.
            const float sheen = sheenStrength * (c.sinF * cosG + c.cosF * sinG);
            const Rgb result =
                mix(darkResult, lightResult, light) + Rgb { 1.f, 1.f, 1.f } * (glowAtPointer + sheen);
            line[x] = qRgb(toByte(result.r), toByte(result.g), toByte(result.b));
        }
    }
}

} // namespace pictarra::app
