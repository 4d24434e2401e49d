/*
 * Checks the conversion between picture and view coordinates under scrolling, and the frame's side
 * length, both as exact 32-bit results that raise EIntOverflow instead of wrapping.
 */
#include <gtest/gtest.h>

#include <climits>

#include "app/ViewMapping.h"
#include "platform/Exceptions.h"

namespace {

TEST(ViewMapping, PicturePixelsAndViewPixelsAtEveryScrollPosition)
{
    // View is picture minus scroll, so 160 at scroll 100 gives 60; the last row lands exactly on
    // INT32_MIN, which must not raise.
    const struct {
        int32_t scrollX, scrollY;
        int32_t pictureX, pictureY;
        int32_t viewX, viewY;
    } cases[] = {
        {0, 0, 48, 24, 48, 24},
        {100, 50, 0, 0, -100, -50},
        {100, 50, 160, 90, 60, 40},
        {10, 20, -6, -11, -16, -31},
        {0, 0, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN},
        {5000, 7000, INT32_MIN + 5000, INT32_MIN + 7000, INT32_MIN, INT32_MIN},
    };
    for (const auto& c : cases) {
        const TViewMapping mapping{c.scrollX, c.scrollY};
        EXPECT_EQ(mapping.ViewX(c.pictureX), c.viewX) << c.pictureX << " at " << c.scrollX;
        EXPECT_EQ(mapping.ViewY(c.pictureY), c.viewY) << c.pictureY << " at " << c.scrollY;
        EXPECT_EQ(mapping.PictureX(c.viewX), c.pictureX) << c.viewX << " at " << c.scrollX;
        EXPECT_EQ(mapping.PictureY(c.viewY), c.pictureY) << c.viewY << " at " << c.scrollY;
    }
    // A length has no origin, so the scroll of 300, 200 must not change it.
    for (int32_t length : {0, 32, 297, 99 * 2046})
        EXPECT_EQ(TViewMapping({300, 200}).ViewLength(length), length);
}

TEST(ViewMapping, ResultsBeyondThirtyTwoBitsRaise)
{
    // Opposite signs push each axis past a different limit: ViewX takes 1 from INT32_MIN, ViewY
    // adds 1 to INT32_MAX.
    const TViewMapping mapping{1, -1};
    EXPECT_THROW(mapping.ViewX(INT32_MIN), EIntOverflow);
    EXPECT_THROW(mapping.ViewY(INT32_MAX), EIntOverflow);
    EXPECT_THROW(mapping.PictureX(INT32_MAX), EIntOverflow);
    EXPECT_THROW(mapping.PictureY(INT32_MIN), EIntOverflow);
}

TEST(ViewMapping, FrameSideIsCellsTimesPixelsPerCell)
{
    // A zero or negative K is multiplied like any other, not refused.
    const struct {
        int32_t n, k, side;
    } cases[] = {{32, 1, 32},        {99, 1, 99}, {32, 2, 64}, {99, 3, 297}, {32, 2046, 65472},
                 {99, 2046, 202554}, {5, 1, 5},   {32, 0, 0},  {32, -3, -96}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameSide(c.n, c.k), c.side) << c.n << " x " << c.k;
    // INT32_MAX / 98 is 21913098, and 99 times that is 2169396702, just above INT32_MAX.
    EXPECT_THROW(FrameSide(99, INT32_MAX / 98), EIntOverflow);
    EXPECT_THROW(FrameSide(-99, INT32_MAX), EIntOverflow);
}

}  // namespace
