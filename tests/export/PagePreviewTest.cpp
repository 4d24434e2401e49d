#include <gtest/gtest.h>

#include "export/PagePreview.h"
#include "export/PageText.h"
#include "engine/Exceptions.h"

namespace {

// Off the picture, a system colour and plain colours: the preview keeps
// each cell as the page writes it, resolved, and the page's size.
TEST(PagePreviewTest, KeepsEveryCellAsThePageResolvesItAndThePagesSize)
{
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
        for (int i = 0; i < 33; ++i)
            for (int j = 0; j < 33; ++j)
                ASSERT_EQ(preview.Cell(j, i), ResolveColor(read(j - 2, i - 1))) << j << "," << i;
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
    int reads = 0;
    const TReadPixel read = [&reads](int32_t, int32_t) {
        ++reads;
        return clWhite;
    };
    for (int32_t n : {0, -5, 100, 2147483647}) {
        const TExportInputs inputs{0, 0, n, "\x81\x9C", "", clWhite, false};
        EXPECT_THROW(BuildPagePreview(inputs, read), Exception) << n;
    }
    EXPECT_EQ(reads, 0);
}

}  // namespace
