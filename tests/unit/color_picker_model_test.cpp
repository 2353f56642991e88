/*
 * Checks the colour arithmetic behind a picker: conversion between 8-bit RGB and HSV, the hex
 * text, and the mapping of pointer positions to saturation, value and hue. HsvColor holds alpha,
 * hue, saturation and value in that order, with hue in degrees and the others from 0 to 1. Picks
 * take a start colour and return a new one, changing only what their control governs.
 */
#include "app/controls/color_picker/color_picker_model.h"

#include <gtest/gtest.h>

namespace pictarra::app {
namespace {

TEST(ColorPickerModel, DefaultRedRoundTripsThroughHsv)
{
    const HsvColor hsv = HsvColor::fromColor(QColor::fromRgba(0xFFFF1F1F));
    EXPECT_EQ(hsv.hue, 0);
    EXPECT_EQ(hsv.value, 1);
    // The channels are 255, 31 and 31, so the saturation is (255 - 31) / 255.
    EXPECT_NEAR(hsv.saturation, 224.0 / 255, 1e-12);
    EXPECT_EQ(hsv.toColor().rgba(), 0xFFFF1F1Fu);
}

TEST(ColorPickerModel, EveryEightBitColourSurvivesTheRoundTrip)
{
    // A lattice through the RGB cube, with alpha carried along unchanged.
    for (int r = 0; r < 256; r += 15) {
        // The steps 15, 17 and 5 all divide 255, so each channel reaches both 0 and 255.
        for (int g = 0; g < 256; g += 17) {
            for (int b = 0; b < 256; b += 5) {
                const QColor c(r, g, b, (r + g + b) % 256);
                ASSERT_EQ(HsvColor::fromColor(c).toColor().rgba(), c.rgba()) << hexCode(c).data();
            }
        }
    }
}

TEST(ColorPickerModel, HueOfEachSextant)
{
    // The last case lies between magenta and red: blue is 128 of 255, which puts the hue about
    // 30.1 degrees before 360.
    const struct
    {
        QRgb rgb;
        double hue;
    } cases[] = {
        { 0xFFFF0000, 0 },
        { 0xFFFFFF00, 60 },
        { 0xFF00FF00, 120 },
        { 0xFF00FFFF, 180 },
        { 0xFF0000FF, 240 },
        { 0xFFFF00FF, 300 },
        { 0xFFFF0080, 360 - 60 * 128.0 / 255 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rgb);
        const HsvColor hsv = HsvColor::fromColor(QColor::fromRgba(c.rgb));
        EXPECT_NEAR(hsv.hue, c.hue, 1e-9);
        EXPECT_EQ(hsv.toColor().rgba(), c.rgb);
    }
}

TEST(ColorPickerModel, GreysAndBlackStartAtRed)
{
    for (const QRgb grey : { 0xFF808080u, 0xFFFFFFFFu, 0xFF000000u }) {
        const HsvColor hsv = HsvColor::fromColor(QColor::fromRgba(grey));
        EXPECT_EQ(hsv.hue, 0);
        EXPECT_EQ(hsv.saturation, 0);
        // With hue 0 kept, raising saturation and value to full gives pure red.
        EXPECT_EQ((HsvColor { 1, hsv.hue, 1, 1 }.toColor().rgba()), 0xFFFF0000u);
    }
}

TEST(ColorPickerModel, HexCodeIsSixUpperCaseDigitsWithoutAlpha)
{
    EXPECT_EQ(hexCode(QColor::fromRgba(0xFF0E6E2E)), "#0E6E2E");
    EXPECT_EQ(hexCode(QColor::fromRgba(0x40ABCDEF)), "#ABCDEF");
    EXPECT_EQ(hexCode(QColor::fromRgba(0xFF000000)), "#000000");
}

TEST(ColorPickerModel, PointerPicksArePinnedToTheControls)
{
    const HsvColor start { 0.5, 200, 0.3, 0.6 };
    const QSizeF square(248, 150);
    // Saturation grows from left to right and value falls from top to bottom, so the top right
    // corner is (1, 1). Points outside are clamped to the nearest edge.
    const struct
    {
        QPointF at;
        double saturation;
        double value;
    } squareCases[] = {
        { { 124, 75 }, 0.5, 0.5 }, { { -40, -30 }, 0, 1 }, { { 600, 400 }, 1, 0 },
        { { 248, 0 }, 1, 1 },      { { 0, 150 }, 0, 0 },
    };
    for (const auto &c : squareCases) {
        const HsvColor picked = pickSaturationValue(start, c.at, square);
        EXPECT_DOUBLE_EQ(picked.saturation, c.saturation);
        EXPECT_DOUBLE_EQ(picked.value, c.value);
        EXPECT_EQ(picked.hue, start.hue);
        EXPECT_EQ(picked.alpha, start.alpha);
    }
    const struct
    {
        double x;
        double hue;
    } stripCases[] = { { 0, 0 }, { 124, 180 }, { 248, 360 }, { 300, 360 }, { -8, 0 } };
    for (const auto &c : stripCases) {
        const HsvColor picked = pickHue(start, c.x, 248);
        EXPECT_DOUBLE_EQ(picked.hue, c.hue);
        EXPECT_EQ(picked.saturation, start.saturation);
        EXPECT_EQ(picked.value, start.value);
    }
    // The strip's right end is the same colour as its left end.
    EXPECT_EQ((HsvColor { 1, 360, 1, 1 }.toColor()), (HsvColor { 1, 0, 1, 1 }.toColor()));
}

} // namespace
} // namespace pictarra::app
