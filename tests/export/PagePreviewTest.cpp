/*
 * Checks that the preview from BuildPagePreview agrees with the page that BuildTextArtPage or
 * BuildExportPage makes of the same settings: cells, byte count, glyph, title and background. A
 * picture here is a small function from coordinates to a colour, so the expected value of a cell
 * can be worked out again by calling that function with the origin added. Settings outside the
 * allowed range must raise before the picture is asked for a pixel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "export/PagePreview.h"
#include "export/PageText.h"
#include "engine/ColourScience.h"
#include "engine/CountText.h"
#include "engine/Exceptions.h"
#include "engine/GlyphCoverage.h"
#include "engine/PageUtf8.h"
#include "engine/SizeLimit.h"
#include "engine/internal/LookAlike.h"

namespace {

// Off the picture, a system colour and plain colours: the preview keeps
// each cell as the page writes it, resolved, and the page's size.
TEST(PagePreviewTest, KeepsEveryCellAsThePageResolvesItAndThePagesSize)
{
    // With the origin at (-2, -1) the first two columns and the first row fall at negative
    // coordinates, so one picture gives cells both off and on it.
    const TReadPixel read = [](int32_t x, int32_t y) {
        if (x < 0 || y < 0)
            return TColor::Invalid();
        if (x == 3 && y == 3)
            return clWindowText;
        return TColor::FromRgb(uint8_t(x), uint8_t(y), 7);
    };
    for (bool square : {false, true}) {
        const TExportInputs inputs{-2, -1, 33, "\x81\x9A", "\x91\xE8", TColor(0x80000005u), square};
        const TPagePreview preview = BuildPagePreview(inputs, read);
        ASSERT_EQ(preview.N, 33);
        ASSERT_EQ(preview.Cells.size(), 33u * 33u);
        // Cell takes the column first, then the row. Cell (5, 4) therefore reads picture point (3,
        // 3), the one that answers with a system colour.
        for (int i = 0; i < 33; ++i)
            for (int j = 0; j < 33; ++j)
                ASSERT_EQ(preview.Cell(j, i), ResolveColor(read(j - 2, i - 1))) << j << "," << i;
        // Cell (0, 0) reads (-2, -1), off the picture, and an invalid colour resolves to black.
        EXPECT_EQ(preview.Cell(0, 0), clBlack);
        EXPECT_EQ(preview.Cell(5, 4), ResolveColor(clWindowText));
        const TTextArtPage page =
            BuildTextArtPage(read, -2, -1, 33, "\x81\x9A", "\x91\xE8", TColor(0x80000005u), {}, square);
        EXPECT_EQ(preview.ByteCount, PageByteCount(page));
        EXPECT_EQ(preview.Glyph, QStringLiteral("★"));
        EXPECT_EQ(preview.Title, QStringLiteral("題"));
        EXPECT_EQ(preview.Background, ResolveColor(TColor(0x80000005u)));
        EXPECT_EQ(preview.SquareCells, square);
        EXPECT_DOUBLE_EQ(preview.CellAspect(), square ? 1.0 : 8.7 / 11.0);
    }
}

// The glyph as the browser shows it: a character code page 932 lacks is
// held as its character reference, which the browser shows as the
// character; anything else is the text itself.
TEST(PagePreviewTest, TheGlyphIsTheCharacterTheBrowserShows)
{
    // The last two rows look like the start of a reference but have no number, so they must come
    // through unchanged.
    const struct {
        const char* glyph;  // code page 932
        QString shown;
    } cases[] = {
        {"&#8364;", QStringLiteral("€")},  {"&#128512;", QStringLiteral("😀")},
        {"\x81\x9C", QStringLiteral("●")}, {"<", QStringLiteral("<")},
        {"&#;", QStringLiteral("&#;")},    {"&", QStringLiteral("&")},
    };
    for (const auto& c : cases) {
        const TExportInputs inputs{0, 0, 32, c.glyph, "", clWhite, false};
        EXPECT_EQ(BuildPagePreview(inputs, [](int32_t, int32_t) { return clRed; }).Glyph, c.shown) << c.glyph;
    }
}

TEST(PagePreviewTest, ACountThePageRefusesRaisesBeforeAnyRead)
{
    // The counter is captured by reference, so calls are counted even if the reader is copied on
    // its way.
    int reads = 0;
    const TReadPixel read = [&reads](int32_t, int32_t) {
        ++reads;
        return clWhite;
    };
    // Both sides of the range are tried. The last value is the largest int32_t, whose square
    // overflows 32 bits, so the count has to be refused before anything is sized from it.
    for (int32_t n : {0, -5, 100, 2147483647}) {
        const TExportInputs inputs{0, 0, n, "\x81\x9C", "", clWhite, false};
        EXPECT_THROW(BuildPagePreview(inputs, read), Exception) << n;
    }
    EXPECT_EQ(reads, 0);
}

// 上限 in the preview: its cells are the page's, its text the report's; with
// no limit it reads as before.
TEST(PagePreviewTest, ALimitedPreviewIsTheLimitedPageAndItsReport)
{
    // A photograph's cells in small: smooth light, an edge, a little noise.
    const TReadPixel photo = [](int32_t x, int32_t y) {
        // The arithmetic is unsigned, so it wraps without undefined behaviour and gives the same
        // noise on every run. The top byte modulo 7, less 3, lies between -3 and 3.
        const uint32_t h = (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u) * 0x5bd1e995u;
        const int noise = int((h >> 24) % 7) - 3;
        const int edge = x + y > 40 ? 60 : 0;
        return TColor::FromRgb(uint8_t(std::clamp(90 + 3 * x + noise, 0, 255)),
                               uint8_t(std::clamp(60 + 2 * y + edge + noise, 0, 255)),
                               uint8_t(std::clamp(150 - x - y + noise, 0, 255)));
    };
    const auto inputs = [](int64_t maxBytes) {
        TExportInputs in;
        in.x0 = 0;
        in.y0 = 0;
        in.n = 40;
        in.maxBytes = maxBytes;
        return in;
    };
    // Cells are stored row by row, so y * 40 + x finds them; this holds only for the origin 0, 0
    // and the count 40 used here.
    const auto pageBytes = [](const std::vector<TColor>& cells) {
        return PageByteCount(
            BuildTextArtPage([&cells](int32_t x, int32_t y) { return cells[size_t(y * 40 + x)]; }, 0, 0, 40,
                             "\x81\x9C", "", clBlack));
    };
    const TPagePreview plain = BuildPagePreview(inputs(0), photo);
    EXPECT_FALSE(plain.Difference);
    EXPECT_EQ(plain.ByteCountText().toStdString(), ByteCountText(plain.ByteCount));
    // The limit is taken from the unlimited page, so it stays at half even if the page's markup
    // changes size.
    const TPagePreview limited = BuildPagePreview(inputs(plain.ByteCount / 2), photo);
    // An assertion that stops the test, because the lines below dereference Difference.
    ASSERT_TRUE(limited.Difference);
    EXPECT_LE(limited.ByteCount, plain.ByteCount / 2);
    EXPECT_EQ(limited.Difference->mean, ColourDifference(limited.Cells, plain.Cells).mean);
    EXPECT_EQ(limited.ByteCountText().toStdString(),
              LimitedByteCountText(limited.ByteCount, *limited.Difference));
    // The helper's pages have their own background and title, so their sizes may not equal the
    // preview's. Subtracting one from the other cancels what both share and leaves only the change
    // in colour tags, which is then added to the unlimited size.
    EXPECT_EQ(limited.ByteCount, pageBytes(limited.Cells) - pageBytes(plain.Cells) + plain.ByteCount);
    // Merging colours cannot go this low: 1,600 cells with a two-byte glyph take 3,200 bytes
    // before any tag.
    EXPECT_THROW(BuildPagePreview(inputs(100), photo), Exception);
}

// The page holds the look-alike colours, and the preview shows them; off,
// nothing changes.
TEST(PagePreviewTest, ThePageAndThePreviewHoldTheLookAlikeColours)
{
    const TColor grey = TColor::FromRgb(0x80, 0x80, 0x80);
    const TReadPixel picture = [](int32_t x, int32_t y) {
        return TColor::FromRgb(uint8_t(x * 7), uint8_t(y * 5), uint8_t((x + y) * 3));
    };
    TExportInputs inputs;
    inputs.x0 = 1;
    inputs.y0 = 2;
    inputs.background = grey;
    inputs.glyph = "\x81\xA1";  // ■
    // Built while lookAlike is still off, since the same inputs are changed and used again below.
    const TTextArtPage plain = BuildExportPage(inputs, picture);
    inputs.lookAlike = true;
    for (const bool square : {false, true}) {
        inputs.square = square;
        // Coverage depends on the cell's shape, so the expected colours are worked out anew for
        // each. The character must be the one set in inputs.glyph.
        const double c = GlyphCoverage(U'■', square ? TCellShape::Square : TCellShape::Plain);
        const TTextArtPage page = BuildExportPage(inputs, picture);
        EXPECT_NE(page.Lines, plain.Lines);
        const TPagePreview preview = BuildPagePreview(inputs, picture);
        for (int32_t i = 0; i < inputs.n; ++i)
            for (int32_t j = 0; j < inputs.n; ++j)
                ASSERT_EQ(preview.Cell(j, i), LookAlikeColour(picture(inputs.x0 + j, inputs.y0 + i), grey, c))
                    << j << "," << i;
        // The first cell opens the first run, so its adjusted colour must stand in the first
        // line's tag.
        EXPECT_NE(page.Lines[0].find("#" + ColorText(preview.Cell(0, 0))), std::string::npos);
    }
}

}  // namespace
