#include <gtest/gtest.h>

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
