/*
 * Checks the eight picture orientations from the tag's number up to whole turned pictures. The
 * point mapping StoredToOriented is first pinned to corners written out by hand, then proved
 * reversible over a small grid, and finally serves as the reference for where TurnPixels must put
 * each pixel. A mistake in the mapping therefore shows best in the corner test, as the later ones
 * build on it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Exceptions.h"
#include "engine/Orientation.h"

namespace {

using enum TOrientation;
// The loops below run over this list, so an orientation left out of it would go untested there.
constexpr TOrientation kAll[] = {Stored,    MirrorLeftRight,  HalfTurn,   MirrorTopDown,
                                 Transpose, QuarterClockwise, Transverse, QuarterAnticlockwise};

TEST(Orientation, TheTagsValuesAndWhatIsOutsideThem)
{
    for (int v = 1; v <= 8; ++v)
        EXPECT_EQ(ExifValue(OrientationOf(v)), v);
    // Numbers outside 1 to 8 count as Stored instead of raising an error.
    for (int v : {0, -1, 9, 0xFFFF})
        EXPECT_EQ(OrientationOf(v), Stored) << v;
}

// Where the corners of a 3 x 2 picture (a b c / d e f) go: row by row the
// upright picture, as each name says.
TEST(Orientation, CornersGoWhereTheNameSays)
{
    const TGridSize stored{3, 2};
    const struct {
        TOrientation orientation;
        // One corner would not do: Stored and Transpose both keep the top left at 0,0. For
        // QuarterClockwise the upright rows are d a / e b / f c, so a goes to 1,0, c to 1,2 and d
        // to 0,0.
        TGridPoint topLeft, topRight, bottomLeft;  // of the stored picture
    } cases[] = {
        {Stored, {0, 0}, {2, 0}, {0, 1}},     {MirrorLeftRight, {2, 0}, {0, 0}, {2, 1}},
        {HalfTurn, {2, 1}, {0, 1}, {2, 0}},   {MirrorTopDown, {0, 1}, {2, 1}, {0, 0}},
        {Transpose, {0, 0}, {0, 2}, {1, 0}},  {QuarterClockwise, {1, 0}, {1, 2}, {0, 0}},
        {Transverse, {1, 2}, {1, 0}, {0, 2}}, {QuarterAnticlockwise, {0, 2}, {0, 0}, {1, 2}},
    };
    for (const auto& c : cases) {
        const int o = ExifValue(c.orientation);
        EXPECT_EQ(StoredToOriented({0, 0}, stored, c.orientation), c.topLeft) << o;
        EXPECT_EQ(StoredToOriented({2, 0}, stored, c.orientation), c.topRight) << o;
        EXPECT_EQ(StoredToOriented({0, 1}, stored, c.orientation), c.bottomLeft) << o;
    }
}

TEST(Orientation, BackAndForthOverEveryPixelAndTheBottomUpPartner)
{
    // Unequal sides, so that a width and height mixed up do not go unnoticed.
    const TGridSize stored{5, 3};
    for (TOrientation o : kAll) {
        const TGridSize upright = OrientedSize(stored, o);
        EXPECT_EQ(upright, (Transposes(o) ? TGridSize{3, 5} : stored));
        EXPECT_EQ(Inverse(Inverse(o)), o);
        // The bottom-up partner is the turn after a top-down mirror.
        const TOrientation partner = OrientationOfBottomUpRows(o);
        EXPECT_EQ(OrientationOfBottomUpRows(partner), o);
        for (int32_t y = 0; y < stored.height; ++y)
            for (int32_t x = 0; x < stored.width; ++x) {
                const TGridPoint p{x, y};
                const TGridPoint q = StoredToOriented(p, stored, o);
                ASSERT_TRUE(q.x >= 0 && q.x < upright.width && q.y >= 0 && q.y < upright.height);
                ASSERT_EQ(OrientedToStored(q, stored, o), p) << ExifValue(o);
                // The same pixel as counted in a file whose rows run from the bottom: row 0 of 3
                // is row 2. Through the partner it must land on the same upright place.
                const TGridPoint flipped{x, stored.height - 1 - y};
                ASSERT_EQ(StoredToOriented(flipped, stored, partner), q) << ExifValue(o);
            }
    }
}

// A picture of 3-byte pixels with padded rows, turned in two parts: each
// stored pixel lands where the point mapping says.
TEST(Orientation, TurnPixelsPutsEveryPixelWhereThePointMappingSays)
{
    const TGridSize stored{70, 5};  // wider than a tile
    constexpr int kBpp = 3;
    const ptrdiff_t storedStride = stored.width * kBpp + 2;
    std::vector<uint8_t> pixels(size_t(storedStride) * stored.height);
    // The i / 7 term keeps the pattern from repeating every 256 bytes, as i * 31 alone would.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 31 + i / 7);
    for (TOrientation o : kAll) {
        const TGridSize size = OrientedSize(stored, o);
        const ptrdiff_t stride = size.width * kBpp + 1;
        std::vector<uint8_t> upright(size_t(stride) * size.height, 0xEE);
        const int32_t half = size.height / 2;
        // The lower part goes first, so the parts may not depend on their order. They meet at
        // half, the end of one range being the start of the other, and a start of -5 must act as
        // row 0.
        TurnPixels(pixels.data(), storedStride, stored, upright.data(), stride, kBpp, o, half, size.height);
        TurnPixels(pixels.data(), storedStride, stored, upright.data(), stride, kBpp, o, -5, half);
        for (int32_t y = 0; y < stored.height; ++y)
            for (int32_t x = 0; x < stored.width; ++x) {
                const TGridPoint q = StoredToOriented({x, y}, stored, o);
                for (int c = 0; c < kBpp; ++c)
                    ASSERT_EQ(upright[size_t(q.y * stride + q.x * kBpp + c)],
                              pixels[size_t(y * storedStride + x * kBpp + c)])
                        << ExifValue(o) << " at " << x << "," << y;
            }
        EXPECT_EQ(upright[size_t(stride - 1)], 0xEE) << "the padding is left alone";
    }
    uint8_t one = 0;
    // Five bytes a pixel are refused, and before any pixel is touched, as both buffers hold a
    // single byte.
    EXPECT_THROW(TurnPixels(&one, 5, {1, 1}, &one, 5, 5, Stored, 0, 1), Exception);
}

}  // namespace
