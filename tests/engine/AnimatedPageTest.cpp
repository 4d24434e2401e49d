// The page of an animated picture: the cells of every frame against the
// frames' own pixels, the timing and loop of its one animation, what it
// leaves out (script), frames alike kept once, the size limit over all
// frames, and a one-frame picture's page, which is the still page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimationFixtures.h"
#include "engine/AnimatedPage.h"
#include "engine/Composite.h"
#include "engine/PagePipeline.h"
#include "engine/PageUtf8.h"

namespace {

using animfix::Filled;
using animfix::TFrame;

const std::vector<animfix::TRgb> kColours = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 0}, {9, 9, 9}};

std::string Text(const TTextArtPage& page)
{
    std::string s = page.Header;
    for (const std::string& line : page.Lines)
        s += line;
    return s + page.Footer;
}

// The cells of the page's strip as the browser reads them: each row's
// colours, the characters of two bytes.
std::vector<std::vector<TColor>> StripRows(const TTextArtPage& page)
{
    std::vector<std::vector<TColor>> rows;
    TColor run = TColor::Invalid();
    for (size_t l = 0; l + 1 < page.Lines.size(); ++l) {
        const std::string& line = page.Lines[l];
        std::vector<TColor> row;
        for (size_t at = 0; at < line.size();) {
            if (line.compare(at, 7, "</font>") == 0) {
                at += 7;
            } else if (line.compare(at, 14, "<font color=\"#") == 0) {
                const unsigned v = unsigned(std::stoul(line.substr(at + 14, 6), nullptr, 16));
                run = TColor::FromRgb(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
                at += 22;
            } else if (line.compare(at, 6, "<BR>\r\n") == 0) {
                at += 6;
            } else {
                row.push_back(run);
                at += 2;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

TAnimationCells CellsOf(const std::string& gif, const TPageSettings& settings, int32_t k = 1,
                        int32_t onlyFrame = -1)
{
    return ComposeAnimationCells(
        reinterpret_cast<const uint8_t*>(gif.data()), gif.size(), settings,
        [&settings, k](int32_t, int32_t) {
            return TCellFrame{settings.x0, settings.y0, settings.n, k};
        },
        onlyFrame);
}

TPageSettings Settings(int32_t n)
{
    TPageSettings s;
    s.x0 = 0;
    s.y0 = 0;
    s.n = n;
    s.background = TColor::FromRgb(10, 20, 30);
    return s;
}

// Three frames of 4 × 4 over a page of 5 cells: red with a transparent
// corner, a blue square, then the blue square taken off (to the
// background), at 0, 1 and 25 hundredths, played twice.
std::string ThreeFrames()
{
    TFrame first = Filled(0, 0, 4, 4, 0, 0);
    first.transparent = 4;
    first.indexes[0] = 4;
    TFrame second = Filled(1, 1, 2, 2, 1, 1);
    second.disposal = 2;
    TFrame third = Filled(3, 3, 1, 1, 2, 25);
    return animfix::Gif(4, 4, kColours, {first, second, third}, 1);
}

TEST(AnimatedPage, HoldsEveryFramesCellsAndPlaysThemAtTheirTimes)
{
    const TPageSettings settings = Settings(5);
    const TAnimationCells cells = CellsOf(ThreeFrames(), settings);
    ASSERT_EQ(cells.Frames(), 3);
    EXPECT_EQ(cells.delaysMs, (std::vector<int32_t>{100, 100, 250}));
    const TTextArtPage page = BuildAnimatedPage(settings, cells);
    const std::string text = Text(page);
    EXPECT_EQ(text.find("<script"), std::string::npos);
    EXPECT_EQ(text.find("<SCRIPT"), std::string::npos);
    // Frame starts at 0, 100 and 200 of 450 ms; two plays; the last frame
    // stays.
    EXPECT_NE(text.find("#s{animation:a 450ms step-end 2 forwards}"), std::string::npos) << text;
    EXPECT_NE(text.find("@keyframes a{0%{transform:translateY(-0%)}22.2222%{transform:translateY(-33.3333%)}"
                        "44.4444%{transform:translateY(-66.6667%)}100%{transform:translateY(-66.6667%)}}"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("#p:checked~#k #s{animation-play-state:paused}"), std::string::npos);
    EXPECT_NE(text.find("@media (prefers-reduced-motion:reduce){#s{animation:none}}"), std::string::npos);
    EXPECT_NE(text.find("#k{height:calc(5*1.1em);overflow:hidden;line-height:1.1em}"), std::string::npos);

    // Each frame's cells: the picture's pixels over the page's background,
    // black off the picture (column and row 4).
    const TColor bg = settings.background;
    const TColor red = TColor::FromRgb(255, 0, 0), blue = TColor::FromRgb(0, 0, 255),
                 green = TColor::FromRgb(0, 255, 0);
    const auto expected = [&](int frame, int x, int y) {
        if (x == 4 || y == 4)
            return clBlack;
        if (x == 0 && y == 0)
            return bg;  // transparent in every frame
        if (frame >= 1 && x >= 1 && x <= 2 && y >= 1 && y <= 2)
            return frame == 1 ? blue : bg;  // then taken off to the background
        if (frame == 2 && x == 3 && y == 3)
            return green;
        return red;
    };
    // Every run's digits where the page says, and the first frame's cells.
    const std::string lines = text.substr(page.Header.size());
    ASSERT_FALSE(page.RunDigits.empty());
    for (const uint32_t at : page.RunDigits)
        EXPECT_EQ(lines.compare(at - 14, 14, "<font color=\"#"), 0) << at;
    EXPECT_EQ(page.Cells, std::vector<TColor>(cells.cells.begin(), cells.cells.begin() + 25));
    const auto rows = StripRows(page);
    ASSERT_EQ(rows.size(), 15u);
    for (int f = 0; f < 3; ++f)
        for (int y = 0; y < 5; ++y) {
            ASSERT_EQ(rows[size_t(f * 5 + y)].size(), 5u);
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(rows[size_t(f * 5 + y)][size_t(x)], expected(f, x, y))
                    << "frame " << f << " cell " << x << "," << y;
        }
}

TEST(AnimatedPage, AOneFramePictureGivesTheStillPageAndFramesAlikeAreKeptOnce)
{
    TPageSettings settings = Settings(6);
    settings.title = "t<i>";
    settings.square = true;
    const std::string one = animfix::Gif(4, 3, kColours, {Filled(0, 0, 4, 3, 3)});
    const TAnimationCells cells = CellsOf(one, settings);
    const TColor yellow = TColor::FromRgb(255, 255, 0);
    const TTextArtPage still = BuildExportPage(
        settings, [&](int32_t x, int32_t y) { return x < 4 && y < 3 ? yellow : TColor::Invalid(); });
    EXPECT_EQ(Text(BuildAnimatedPage(settings, cells)), Text(still));

    // Frames that show the same cells are one frame shown for their time
    // together; here the second differs only off the page's cells.
    const std::string alike = animfix::Gif(
        10, 3, kColours, {Filled(0, 0, 4, 3, 3, 20), Filled(8, 0, 2, 2, 1, 30), Filled(0, 0, 1, 1, 0, 5)});
    const TAnimationCells two = CellsOf(alike, settings);
    EXPECT_EQ(two.pictureFrames, 3);
    EXPECT_EQ(two.delaysMs, (std::vector<int32_t>{500, 50}));
    // One frame of them alone.
    const TAnimationCells third = CellsOf(alike, settings, 1, 2);
    ASSERT_EQ(third.Frames(), 1);
    EXPECT_EQ(third.cells[0], TColor::FromRgb(255, 0, 0));
    EXPECT_EQ(third.cells[1], yellow);
}

TEST(AnimatedPage, TheSizeLimitHoldsForAllFramesTogether)
{
    // Frames of many colours: a gradient that moves.
    std::vector<animfix::TRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    std::vector<TFrame> frames;
    for (int f = 0; f < 4; ++f) {
        TFrame frame = Filled(0, 0, 32, 32, 0, 10);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                frame.indexes[size_t(y * 32 + x)] = uint8_t((x * 7 + y * 3 + f * 40) % 256);
        frames.push_back(frame);
    }
    const std::string gif = animfix::Gif(32, 32, colours, frames);
    TPageSettings settings = Settings(32);
    const TAnimationCells cells = CellsOf(gif, settings);
    const int64_t unlimited = PageByteCount(BuildAnimatedPage(settings, cells));
    settings.maxBytes = unlimited * 2 / 3;
    TLimitReport report;
    const TTextArtPage limited = BuildAnimatedPage(settings, cells, &report);
    EXPECT_LE(PageByteCount(limited), settings.maxBytes);
    EXPECT_EQ(report.cells.size(), cells.cells.size());
    EXPECT_GT(report.difference.mean, 0);
    EXPECT_EQ(StripRows(limited).size(), 4u * 32u);
    settings.maxBytes = 1000;
    EXPECT_THROW(BuildAnimatedPage(settings, cells), Exception);
    // Chosen glyphs and cell backgrounds are not in an animated page: it is
    // refused rather than made without them.
    settings.maxBytes = 0;
    settings.cellBackground = true;
    EXPECT_THROW(BuildAnimatedPage(settings, cells), Exception);
    settings.cellBackground = false;
    settings.glyphSet = "罫線";
    EXPECT_THROW(BuildAnimatedPage(settings, cells), Exception);
}

TEST(AnimatedPage, ThePhraseAndTheLookAlikeColoursActOnEveryFrame)
{
    TPageSettings settings = Settings(4);
    settings.phrase = "あいう";
    const std::string text = Text(BuildAnimatedPage(settings, CellsOf(ThreeFrames(), settings)));
    // あ in code page 932: every frame starts the phrase again at its first
    // cell, so 6 of each frame's 16 cells hold it.
    size_t found = 0;
    for (size_t at = text.find("\x82\xA0"); at != std::string::npos; at = text.find("\x82\xA0", at + 2))
        ++found;
    EXPECT_EQ(found, 3u * 6u);
    // The look-alike colours are not the picture's: a red cell's colour is
    // the one that mixes with the background around the glyph to red.
    settings.phrase.clear();
    const std::string plain = Text(BuildAnimatedPage(settings, CellsOf(ThreeFrames(), settings)));
    settings.lookAlike = true;
    const std::string lookAlike = Text(BuildAnimatedPage(settings, CellsOf(ThreeFrames(), settings)));
    EXPECT_NE(plain.find("#FF0000"), std::string::npos);
    EXPECT_EQ(lookAlike.find("#FF0000"), std::string::npos);
    EXPECT_EQ(StripRows(BuildAnimatedPage(settings, CellsOf(ThreeFrames(), settings))).size(), 12u);
}

}  // namespace
