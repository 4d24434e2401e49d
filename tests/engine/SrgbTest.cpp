#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/Srgb.h"

TEST(Srgb, EightBitValuesGoToLinearLightAndBack)
{
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(LinearToSrgb(SrgbToLinear(uint8_t(v))), v) << v;
        // The sums' fixed point keeps every value too.
        EXPECT_EQ(LinearToSrgb(LinearTable()[size_t(v)] / kLinearOne), v) << v;
        EXPECT_EQ(LinearTable()[size_t(v)], uint32_t(std::lround(SrgbToLinear(uint8_t(v)) * kLinearOne)))
            << v;
    }
    EXPECT_EQ(SrgbToLinear(0), 0.0);
    EXPECT_EQ(SrgbToLinear(255), 1.0);
    EXPECT_EQ(LinearTable()[255], uint32_t(1) << kLinearBits);
    EXPECT_NEAR(SrgbToLinear(128), 0.2158605, 1e-6);
    EXPECT_EQ(LinearToSrgb(-0.5), 0);
    EXPECT_EQ(LinearToSrgb(7), 255);
    EXPECT_EQ(LinearToSrgb(std::nan("")), 0);
}

TEST(Srgb, TheCurveIsContinuousAtItsKneeAndItsTwoDirectionsMeet)
{
    // The straight part and the power meet (within the standard's rounding
    // of the constants).
    EXPECT_NEAR(SrgbDecode(0.04045), SrgbDecode(std::nextafter(0.04045, 1.0)), 1e-7);
    EXPECT_NEAR(SrgbEncode(0.0031308), SrgbEncode(std::nextafter(0.0031308, 1.0)), 1e-7);
    for (double v = 0; v <= 1; v += 1.0 / 64)
        EXPECT_NEAR(SrgbEncode(SrgbDecode(v)), v, 1e-12) << v;
}

// The encoding finds its answer among the values where the rounding goes
// up: at and around each of them (the doubles next to it, and a little
// further on either side) it answers as the sRGB formula rounded does.
TEST(Srgb, EncodingIsTheFormulaRoundedRightAtEveryStep)
{
    const auto formula = [](double linear) {
        const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
        return int(std::clamp(std::lround(v * 255), 0L, 255L));
    };
    for (int k = 1; k < 256; ++k) {
        const double v = (k - 0.5) / 255;
        const double step = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        double x = step;
        for (int i = 0; i < 64; ++i)
            x = std::nextafter(x, 0.0);
        for (int i = 0; i < 128; ++i, x = std::nextafter(x, 1.0))
            ASSERT_EQ(LinearToSrgb(x), formula(x)) << k << " " << x;
        for (const double by : {1e-12, 1e-9, 2e-9, 1e-6, 1e-3})
            for (const double y : {step * (1 - by), step * (1 + by)})
                ASSERT_EQ(LinearToSrgb(y), formula(std::min(y, 1.0))) << k << " " << y;
    }
    EXPECT_EQ(LinearToSrgb(std::nan("")), 0);
    EXPECT_EQ(LinearToSrgb(0), 0);
    EXPECT_EQ(LinearToSrgb(std::nextafter(1.0, 0.0)), 255);
}
