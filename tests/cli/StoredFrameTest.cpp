// The frame of the upright picture as the frame of the stored one, which
// the rows' way reads the decoder's rows with.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "cli/StreamedCells.h"

TEST(StoredFrame, BlocksOfTheUprightFrameAreBlocksOfTheStoredPicture)
{
    // A 10 x 6 stored picture; the upright frame of 2 cells of 3 pixels
    // from (1, 2) of the upright picture.
    const TCellFrame upright{1, 2, 2, 3};
    const struct {
        int orientation;
        TCellFrame stored;
    } cases[] = {
        {1, {1, 2, 2, 3}},                      // as stored
        {2, {3, 2, 2, 3}},                      // mirrored: x -> 9 - x, the frame's 1..6 to 3..8
        {3, {3, -2, 2, 3}},                     // half round: y -> 5 - y, 2..7 to -2..3
        {4, {1, -2, 2, 3}}, {5, {2, 1, 2, 3}},  // transposed: (x, y) -> (y, x)
        {6, {2, -1, 2, 3}},                     // upright (x, y) is stored (y, 5 - x)
        {7, {2, -1, 2, 3}},                     // stored (9 - y, 5 - x)
        {8, {2, 1, 2, 3}},                      // stored (9 - y, x)
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredFrame(upright, 10, 6, OrientationOf(c.orientation)), c.stored) << c.orientation;
    EXPECT_EQ(StoredFrame({INT32_MIN, 0, 32, 1}, 10, 6, TOrientation::MirrorLeftRight), std::nullopt);
    EXPECT_EQ(StoredFrame({INT32_MIN, 0, 32, 1}, 10, 6, TOrientation::Stored),
              (TCellFrame{INT32_MIN, 0, 32, 1}));
}
