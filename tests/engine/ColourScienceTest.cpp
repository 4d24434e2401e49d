/*
 * Checks the path from 8-bit sRGB through linear light to Lab, and the CIEDE2000 difference
 * between two Lab colours. Results that end in a byte are compared exactly, since one step off is
 * already a wrong pixel; real-valued results get a tolerance that suits the decimals of their
 * reference. The rounding of the encoder gets the densest check, right at the values where its
 * answer changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/ColourScience.h"

TEST(ColourScienceTest, EightBitValuesGoToLinearLightAndBack)
{
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(LinearToSrgb(SrgbToLinear(uint8_t(v))), v) << v;
    EXPECT_EQ(SrgbToLinear(0), 0.0);
    EXPECT_EQ(SrgbToLinear(255), 1.0);
    EXPECT_NEAR(SrgbToLinear(128), 0.2158605, 1e-6);
    // Input outside 0 to 1 is clamped to the nearer end instead of wrapping in the byte.
    EXPECT_EQ(LinearToSrgb(-0.5), 0);
    EXPECT_EQ(LinearToSrgb(7), 255);
}

// The encoding finds its answer among the values where the rounding goes
// up: at and around each of them (the doubles next to it, and a little
// further on either side) it answers as the sRGB formula rounded does.
TEST(ColourScienceTest, EncodingIsTheFormulaRoundedRightAtEveryStep)
{
    // The reference answer, computed directly: the straight piece near black, the power curve
    // above it, then rounding and clamping. The L suffixes match the long that lround returns, as
    // std::clamp needs one type.
    const auto formula = [](double linear) {
        const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
        return int(std::clamp(std::lround(v * 255), 0L, 255L));
    };
    for (int k = 1; k < 256; ++k) {
        // The encoded value halfway between k - 1 and k, where rounding starts to give k. For k =
        // 1 it is 0.5 / 255, about 0.00196.
        const double v = (k - 0.5) / 255;
        // Inverts the encoding to find the linear value of that halfway point. k = 10 gives 0.0373
        // and takes the straight piece; k = 11 gives 0.0412 and takes the power curve.
        const double step = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        double x = step;
        // Backs off 64 doubles, so that the next loop, climbing 128, covers both sides of the
        // step: from 64 below it to 63 above.
        for (int i = 0; i < 64; ++i)
            x = std::nextafter(x, 0.0);
        for (int i = 0; i < 128; ++i, x = std::nextafter(x, 1.0))
            ASSERT_EQ(LinearToSrgb(x), formula(x)) << k << " " << x;
        // These offsets are relative to the step, so they scale with it: 1e-3 around 0.2 moves by
        // 0.0002. They reach inputs that the walk over neighbouring doubles can't.
        for (const double by : {1e-12, 1e-9, 2e-9, 1e-6, 1e-3})
            for (const double y : {step * (1 - by), step * (1 + by)})
                ASSERT_EQ(LinearToSrgb(y), formula(std::min(y, 1.0))) << k << " " << y;
    }
    // The expected 0 is written out because lround gives no defined result for NaN, so the formula
    // can't serve as reference here.
    EXPECT_EQ(LinearToSrgb(std::nan("")), 0);
    EXPECT_EQ(LinearToSrgb(0), 0);
    EXPECT_EQ(LinearToSrgb(std::nextafter(1.0, 0.0)), 255);
}

TEST(ColourScienceTest, LabOfTheWhitePointAndOfPrimaries)
{
    // Equal channels must come out neutral, with a and b at 0. For grey 128 the linear value
    // 0.21586 has the cube root 0.59987, and 116 * 0.59987 - 16 gives L = 53.585.
    const struct {
        TColor colour;
        TLab lab;
    } cases[] = {
        {clWhite, {100, 0, 0}},
        {clBlack, {0, 0, 0}},
        {TColor::FromRgb(255, 0, 0), {53.2408, 80.0925, 67.2032}},
        {TColor::FromRgb(0, 255, 0), {87.7347, -86.1827, 83.1793}},
        {TColor::FromRgb(0, 0, 255), {32.2970, 79.1875, -107.8602}},
        {TColor::FromRgb(128, 128, 128), {53.5850, 0, 0}},
    };
    for (const auto& c : cases) {
        const TLab lab = ColorToLab(c.colour);
        EXPECT_NEAR(lab.L, c.lab.L, 2e-3) << c.colour.Value();
        EXPECT_NEAR(lab.a, c.lab.a, 2e-3) << c.colour.Value();
        EXPECT_NEAR(lab.b, c.lab.b, 2e-3) << c.colour.Value();
    }
}

// The 34 pairs of Sharma, Wu and Dalal (2005), Table 1, with their
// published differences to four decimals; each pair both ways round.
TEST(ColourScienceTest, DeltaE2000GivesThePublishedDifferences)
{
    // Several rows differ only in the last decimal because they straddle a jump. With b at 0.0010
    // the two hues are exactly opposite; at 0.0011 they are more than 180 degrees apart, the mean
    // hue falls on the other side, and the difference goes from 7.1792 to 7.2195.
    const struct {
        TLab x, y;
        double dE;
    } pairs[] = {
        {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
        {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
        {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
        {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
        {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
        {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
        {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
        {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
        {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
        {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
        {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
        {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
        {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
        {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    // Counts from 1 so that a failure message names the row as the table numbers it.
    int row = 1;
    for (const auto& p : pairs) {
        // Half a unit of the fourth decimal: the result has to round to the published figure.
        EXPECT_NEAR(DeltaE2000(p.x, p.y), p.dE, 5e-5) << "pair " << row;
        EXPECT_NEAR(DeltaE2000(p.y, p.x), p.dE, 5e-5) << "pair " << row << " reversed";
        ++row;
    }
    // Exact, since for equal colours each difference term is zero.
    EXPECT_EQ(DeltaE2000({41, 12, -7}, {41, 12, -7}), 0.0);
}
