// Pixels with transparency over the page's background: the one rule, and
// the cell averages that apply it to every pixel before averaging.
#include <gtest/gtest.h>

#include <vector>

#include "engine/CellAverage.h"
#include "engine/Composite.h"

namespace {

TEST(CompositeTest, LaysTheColourOverTheBackgroundByItsOpacity)
{
    const struct {
        TColor colour;
        uint8_t alpha;
        TColor background;
        TColor expected;  // worked out by hand, rounded to the nearest
    } cases[] = {
        {TColor::FromRgb(255, 0, 0), 255, TColor::FromRgb(0x20, 0x40, 0x60), TColor::FromRgb(255, 0, 0)},
        {TColor::FromRgb(0, 255, 0), 0, TColor::FromRgb(0x20, 0x40, 0x60), TColor::FromRgb(0x20, 0x40, 0x60)},
        {TColor::FromRgb(255, 255, 255), 128, TColor::FromRgb(0x20, 0x40, 0x60),
         TColor::FromRgb(144, 160, 176)},
        {TColor::FromRgb(0, 0, 0), 64, TColor::FromRgb(0x20, 0x40, 0x60), TColor::FromRgb(24, 48, 72)},
        {TColor::FromRgb(0, 0, 255), 1, TColor::FromRgb(0x20, 0x40, 0x60), TColor::FromRgb(32, 64, 97)},
        {TColor::FromRgb(0, 0, 0), 128, clWhite, TColor::FromRgb(127, 127, 127)},
        // A system colour as the background is the colour the page shows.
        {TColor::FromRgb(0, 0, 0), 0, clBtnFace, TColor::FromRgb(0xD4, 0xD0, 0xC8)},
        // Off the picture stays off the picture.
        {TColor::Invalid(), 0, clWhite, TColor::Invalid()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompositeOver(c.colour, c.alpha, c.background).Value(), c.expected.Value())
            << std::hex << c.colour.Value() << " " << int(c.alpha) << " over " << c.background.Value();
}

// Rows of blue, green, red, opacity read over a background give the cells of
// the same rows already laid over it, at every K, on and off the picture.
TEST(CompositeTest, CellsAverageThePixelsAsLaidOverTheBackground)
{
    constexpr int kWidth = 7;
    constexpr int kHeight = 5;
    const TColor background = TColor::FromRgb(0x20, 0x40, 0x60);
    std::vector<uint8_t> clear, over;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t b = uint8_t(x * 40), g = uint8_t(y * 60), r = uint8_t(255 - x * 30);
            const uint8_t a = uint8_t((x * 5 + y * 7) * 255 / 58);
            clear.insert(clear.end(), {b, g, r, a});
            const TColor c = CompositeOver(TColor::FromRgb(r, g, b), a, background);
            over.insert(over.end(), {c.Blue(), c.Green(), c.Red(), 0xFF});
        }
    const TStridedRows clearRows{clear.data(), kWidth * 4};
    const TStridedRows overRows{over.data(), kWidth * 4};
    TPixelRows withAlpha = clearRows.Rows(kWidth, kHeight, 4);
    withAlpha.Alpha = true;
    withAlpha.Background = background;
    const TPixelRows opaque = overRows.Rows(kWidth, kHeight, 4);
    for (const TCellFrame& frame :
         {TCellFrame{0, 0, 8, 1}, TCellFrame{-1, 1, 4, 2}, TCellFrame{0, 0, 2, 3}}) {
        TCellGrid fromAlpha(withAlpha, frame);
        TCellGrid fromOpaque(opaque, frame);
        for (int i = 0; i < frame.N; ++i)
            for (int j = 0; j < frame.N; ++j)
                ASSERT_EQ(fromAlpha.Cell(frame.X0 + j, frame.Y0 + i),
                          fromOpaque.Cell(frame.X0 + j, frame.Y0 + i))
                    << "K " << frame.K << " cell " << j << ", " << i;
    }
}

}  // namespace
