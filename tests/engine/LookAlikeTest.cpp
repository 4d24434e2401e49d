#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "engine/ColourScience.h"
#include "engine/GlyphCoverage.h"
#include "engine/internal/LookAlike.h"

namespace {

constexpr TColor kGrey = TColor::FromRgb(0x80, 0x80, 0x80);

TColor Rgb(uint32_t rgb)
{
    return TColor::FromRgb(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

// The cell as it is seen: ink over c of it, the background over the rest,
// mixed in linear light.
TLab Seen(TColor ink, TColor background, double c)
{
    const auto mix = [&](uint8_t i, uint8_t g) { return SrgbToLinear(i) * c + SrgbToLinear(g) * (1 - c); };
    return LinearRgbToLab(mix(ink.Red(), background.Red()), mix(ink.Green(), background.Green()),
                          mix(ink.Blue(), background.Blue()));
}

}  // namespace

// Blocks within reach: the ink is (block - background * (1 - c)) / c in
// linear light, per channel, as 8-bit sRGB; seen, the cell is the block.
TEST(LookAlikeTest, InkWithinReachMixesToTheBlock)
{
    const struct {
        TColor background;
        uint32_t block;
        double c;
        uint32_t ink;
    } cases[] = {
        {clBlack, 0x404040, 0.5, 0x5A5A5A},  {clBlack, 0x2080C0, 0.6, 0x2BA2F1},
        {clWhite, 0xE0C0D0, 0.6, 0xC87FA7},  {kGrey, 0x808080, 0.3, 0x808080},  // the background's own colour
        {clWhite, 0xFFFFFF, 0.57, 0xFFFFFF}, {kGrey, 0x9C6A50, 1.0, 0x9C6A50},  // a cell all ink is the block
    };
    for (const auto& c : cases) {
        const TColor ink = LookAlikeColour(Rgb(c.block), c.background, c.c);
        EXPECT_EQ(ink, Rgb(c.ink)) << std::hex << c.block << " on " << c.background.Value();
        EXPECT_LT(DeltaE2000(Seen(ink, c.background, c.c), ColorToLab(Rgb(c.block))), 0.6)
            << std::hex << c.block;
    }
}

// Blocks out of reach: the search finds the reachable colour nearest to
// the block in CIEDE2000, no farther than the best of a fine grid of inks,
// and nearer than the ink merely clamped into range; the page's colour,
// interpolated between searched inks, comes close to it.
TEST(LookAlikeTest, OutOfReachTheNearestReachableColour)
{
    const struct {
        TColor background;
        uint32_t block;
        double c;
    } cases[] = {
        {clWhite, 0x404040, 0.5},  {clWhite, 0x000000, 0.575}, {clWhite, 0x802010, 0.575},
        {clWhite, 0x1A3A6A, 0.32}, {clBlack, 0xFFFFFF, 0.6},   {clBlack, 0xF0E080, 0.575},
        {clBlack, 0x40FF40, 0.45}, {kGrey, 0x9C6A50, 0.5},     {kGrey, 0x101010, 0.6},
        {kGrey, 0xFFF0F0, 0.34},
    };
    for (const auto& c : cases) {
        const TColor block = Rgb(c.block);
        const TLab want = ColorToLab(block);
        const TColor searched = SearchedLookAlikeColour(block, c.background, c.c);
        const double got = DeltaE2000(Seen(searched, c.background, c.c), want);

        double best = 1e9;
        constexpr int kSteps = 32;
        for (int r = 0; r <= kSteps; ++r)
            for (int g = 0; g <= kSteps; ++g)
                for (int b = 0; b <= kSteps; ++b) {
                    const TColor trial = TColor::FromRgb(uint8_t(r * 255 / kSteps), uint8_t(g * 255 / kSteps),
                                                         uint8_t(b * 255 / kSteps));
                    best = std::min(best, DeltaE2000(Seen(trial, c.background, c.c), want));
                }
        EXPECT_LE(got, best + 0.05) << std::hex << c.block << " on " << c.background.Value();

        // The exact ink clamped into range, channel by channel.
        const auto clamped = [&](uint8_t bl, uint8_t bg) {
            return LinearToSrgb((SrgbToLinear(bl) - SrgbToLinear(bg) * (1 - c.c)) / c.c);
        };
        const TColor naive = TColor::FromRgb(clamped(block.Red(), c.background.Red()),
                                             clamped(block.Green(), c.background.Green()),
                                             clamped(block.Blue(), c.background.Blue()));
        EXPECT_LE(got, DeltaE2000(Seen(naive, c.background, c.c), want) + 1e-9) << std::hex << c.block;

        const TColor page = LookAlikeColour(block, c.background, c.c);
        EXPECT_LE(DeltaE2000(Seen(page, c.background, c.c), want), got + 0.5) << std::hex << c.block;
    }
    // The darkest a cell gets on white is its glyph in black.
    EXPECT_EQ(LookAlikeColour(clBlack, clWhite, 0.575), clBlack);
    EXPECT_EQ(LookAlikeColour(clWhite, clBlack, 0.575), clWhite);
}

TEST(LookAlikeTest, NoInkKeepsTheBlockAndColoursAreResolved)
{
    EXPECT_EQ(LookAlikeColour(Rgb(0x123456), clWhite, 0), Rgb(0x123456));
    // Off the picture: the invalid colour is black, as on the plain page.
    EXPECT_EQ(LookAlikeColour(TColor::Invalid(), clBlack, 0.5), clBlack);
}

// The grid of a background and coverage is the process's: threads that need
// its inks at the same time, each in its own order, get what one thread gets
// once the grid is whole; none reads an ink before it is known.
TEST(LookAlikeTest, ThreadsSharingAGridGetTheColoursOfOneThread)
{
    const TColor background = Rgb(0xF0E0D0);  // a grid no other test makes
    constexpr double c = 0.43;
    std::vector<TColor> blocks;
    for (uint32_t i = 0; i < 600; ++i)
        blocks.push_back(Rgb((i * 2654435761u) & 0xFFFFFF));
    constexpr size_t kThreads = 8;
    std::vector<std::vector<TColor>> seen(kThreads, std::vector<TColor>(blocks.size()));
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (size_t k = 0; k < blocks.size(); ++k) {
                const size_t i = (k + t * blocks.size() / kThreads) % blocks.size();
                seen[t][i] = LookAlikeColour(blocks[i], background, c);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < blocks.size(); ++i) {
        const TColor once = LookAlikeColour(blocks[i], background, c);
        for (size_t t = 0; t < kThreads; ++t)
            ASSERT_EQ(seen[t][i], once) << "thread " << t << ", block " << std::hex << blocks[i].Value();
    }
}

// The grids of ● (the default glyph) and ■ on white and on black come with
// the program, searched when it was built: they hold what a search gives
// now, bit for bit, so a page is the same with them or without.
TEST(LookAlikeTest, ThePreparedGridsAreTheSearchedOnes)
{
    for (const char* glyph : {"●", "■"})
        for (const TColor background : {clWhite, clBlack})
            for (const TCellShape shape : {TCellShape::Plain, TCellShape::Square}) {
                const uint32_t steps = CoverageSteps(TextCoverage(glyph, shape));
                const float* prepared = PreparedInkNodes(background, steps);
                ASSERT_NE(prepared, nullptr) << std::hex << background.Value() << " " << std::dec << steps;
                const std::vector<float> searched = SearchedInkNodes(background, steps);
                ASSERT_EQ(searched.size(), size_t(kInkGridLevels) * kInkGridLevels * kInkGridLevels * 3);
                EXPECT_EQ(std::memcmp(prepared, searched.data(), searched.size() * sizeof(float)), 0)
                    << std::hex << background.Value() << " " << std::dec << steps;
            }
    EXPECT_EQ(PreparedInkNodes(kGrey, CoverageSteps(0.5)), nullptr);
}
