// CIEDE2000 against the published test pairs of Sharma, Wu and Dalal
// (2005), and the sRGB and Lab conversions against known values.
#include <gtest/gtest.h>

#include "export/ColourScience.h"

namespace {

// Fourth pair: b of -0.0010 and 0.0011 puts the hues almost exactly opposite, where a tiny slip
// turns the mean hue the wrong way round. The third pair has a colour with no chroma and so no
// hue.
TEST(ColourScience, DeltaE2000GivesThePublishedDifferences)
{
    const struct {
        TLab x, y;
        double expected;
    } pairs[] = {
        {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
        {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
        {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
        {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
    };
    for (const auto& p : pairs) {
        // The expected values carry four decimals, hence the tolerance of 1e-4.
        EXPECT_NEAR(DeltaE2000(p.x, p.y), p.expected, 1e-4) << p.x.L << " " << p.x.a << " " << p.x.b;
        EXPECT_NEAR(DeltaE2000(p.y, p.x), p.expected, 1e-4) << "the same the other way round";
    }
}

TEST(ColourScience, SrgbAndLabConversions)
{
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    // Each byte level must survive the way to linear light and back.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(LinearToSrgb(SrgbToLinear(uint8_t(v))), v);
    // Linear values outside 0 to 1 are clamped to the nearest end and do not wrap in the byte.
    EXPECT_EQ(LinearToSrgb(-1), 0);
    EXPECT_EQ(LinearToSrgb(2), 255);
    // 128 / 255 is 0.50196, and ((0.50196 + 0.055) / 1.055) to the power 2.4 gives 0.21586.
    EXPECT_NEAR(SrgbToLinear(128), 0.21586, 1e-5);

    const struct {
        TColor colour;
        TLab lab;
    } cases[] = {
        {clWhite, {100, 0, 0}},
        {clBlack, {0, 0, 0}},
        {clRed, {53.2408, 80.0925, 67.2032}},
        {TColor::FromRgb(0, 0, 255), {32.2970, 79.1875, -107.8602}},
        {TColor::FromRgb(128, 128, 128), {53.5850, 0, 0}},
        {TColor::Invalid(), {0, 0, 0}},  // resolves to black
    };
    for (const auto& c : cases) {
        const TLab lab = ColorToLab(c.colour);
        EXPECT_NEAR(lab.L, c.lab.L, 0.01) << c.colour.Value();
        EXPECT_NEAR(lab.a, c.lab.a, 0.02) << c.colour.Value();
        EXPECT_NEAR(lab.b, c.lab.b, 0.02) << c.colour.Value();
    }
}

}  // namespace
