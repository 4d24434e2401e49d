#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/Composite.h"
#include "engine/Exceptions.h"
#include "engine/FrameCells.h"

namespace {

// A 3 x 2 picture of blue, green, red, opacity pixels, top row first.
struct TPicture {
    std::vector<uint8_t> pixels = {
        0,  0,  255, 255, /**/ 0,  255, 0,  128, /**/ 255, 0,  0,  0,   //
        10, 20, 30,  255, /**/ 40, 50,  60, 255, /**/ 70,  80, 90, 64,  //
    };
    TStridedRows strided{pixels.data(), 3 * 4};
    TPixelRows Rows() const
    {
        TPixelRows rows = strided.Rows(3, 2, 4);
        rows.Alpha = true;
        rows.Background = clBlack;  // not the page's: the frame's background counts
        return rows;
    }
};

TEST(FrameCells, OwnPixelsOverTheBackgroundAtOneAndBlockAveragesAtK)
{
    const TPicture picture;
    const TColor background = TColor::FromRgb(200, 100, 50);
    // K = 1 from (-1, 0), N 4: the picture's pixels over the background,
    // black off the picture.
    TFrameCells ones(picture.Rows(), {-1, 0, 4, 1}, background);
    const TReadPixel read = ones.ReadPixel();
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j) {
            const int32_t x = j - 1, y = i;
            TColor expected = clBlack;
            if (x >= 0 && x < 3 && y < 2) {
                const uint8_t* p = &picture.pixels[size_t(y * 3 + x) * 4];
                expected = CompositeOver(TColor::FromRgb(p[2], p[1], p[0]), p[3], background);
            }
            EXPECT_EQ(ones.Cell(j, i), expected) << j << "," << i;
            EXPECT_EQ(read(-1 + j, i), expected) << j << "," << i;
        }
    // K = 2: each cell the block's average, as AverageBlock gives it over
    // the same rows with the page's background.
    TPixelRows over = picture.Rows();
    over.Background = background;
    TFrameCells twos(picture.Rows(), {0, 0, 2, 2}, background);
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 2; ++j)
            EXPECT_EQ(twos.Cell(j, i), AverageBlock(over, 2 * j, 2 * i, 2)) << j << "," << i;
}

TEST(FrameCells, ABadFrameRaisesBeforeAnythingIsRead)
{
    TPixelRows unreadable{3, 2, 3, [](const void*, int32_t) -> const uint8_t* { throw EReadError(); },
                          nullptr};
    for (const TCellFrame frame : {TCellFrame{0, 0, 0, 1}, TCellFrame{0, 0, 100, 1}, TCellFrame{0, 0, 5, 0},
                                   TCellFrame{INT32_MAX - 3, 0, 2, 2}})
        EXPECT_THROW(TFrameCells(unreadable, frame, clWhite), Exception) << frame.N << " " << frame.K;
}

}  // namespace
