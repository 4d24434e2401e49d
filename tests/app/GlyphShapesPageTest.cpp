// 字形を選ぶ and マスの背景色 with the page's own font: what each preset
// chooses for small drawn blocks, the page of cell backgrounds and its
// size limit, and the sets the page refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QImage>
#include <QProcess>
#include <cmath>

#include "app/GlyphInk.h"
#include "app/PreviewWindow.h"
#include "export/PagePreview.h"
#include "platform/Cp932.h"
#include "engine/ColourScience.h"
#include "engine/Exceptions.h"
#include "engine/GlyphShapes.h"
#include "engine/PagePipeline.h"
#include "engine/PageUtf8.h"
#include "engine/SizeLimit.h"
#include "engine/UnicodeText.h"
#include "engine/Utf8.h"

namespace {

enum class TDrawn {
    VerticalEdge,
    HorizontalEdge,
    Diagonal,
    Corner,
    Dot,
    Gradient,
    Flat,
    VerticalLine,
    HorizontalLine
};

// A 10 x 10 block, black on white (the flat one a dark grey, linear 0.2).
std::vector<float> Drawn(TDrawn kind)
{
    std::vector<float> block(300);
    for (int v = 0; v < 10; ++v)
        for (int u = 0; u < 10; ++u) {
            float x = 1;
            switch (kind) {
                case TDrawn::VerticalEdge:
                    x = u < 5 ? 0 : 1;
                    break;
                case TDrawn::HorizontalEdge:
                    x = v < 5 ? 0 : 1;
                    break;
                case TDrawn::Diagonal:
                    x = u + v < 10 ? 0 : 1;
                    break;
                case TDrawn::Corner:
                    x = u < 5 && v < 5 ? 0 : 1;
                    break;
                case TDrawn::Dot:
                    x = (u - 4.5) * (u - 4.5) + (v - 4.5) * (v - 4.5) < 6 ? 0 : 1;
                    break;
                case TDrawn::Gradient:
                    x = float(u) / 9;
                    break;
                case TDrawn::Flat:
                    x = 0.2f;
                    break;
                case TDrawn::VerticalLine:
                    x = u == 4 || u == 5 ? 0 : 1;
                    break;
                case TDrawn::HorizontalLine:
                    x = v == 4 || v == 5 ? 0 : 1;
                    break;
            }
            for (int k = 0; k < 3; ++k)
                block[size_t(v * 10 + u) * 3 + size_t(k)] = x;
        }
    return block;
}

std::string Utf8(char32_t c)
{
    std::string s;
    AppendUtf8(s, c);
    return s;
}

class GlyphShapesPage : public testing::Test {
protected:
    void SetUp() override { UseOutlineCoverage(); }
};

}  // namespace

// What least squares makes of each block with IPAGothic's glyphs: lines and
// edges of the box-drawing set where they lie, the shapes' and the kanji's
// ink where it is; on a flat block with cell backgrounds every candidate
// fits and the first wins, both colours the block's.
TEST_F(GlyphShapesPage, EachPresetChoosesTheShapeOfTheBlock)
{
    const TColor grey = TColor::FromRgb(0x7C, 0x7C, 0x7C);  // linear 0.2
    const struct {
        const char* preset;
        bool cellBackground;
        TDrawn block;
        const char* character;
    } cases[] = {
        {"罫線", false, TDrawn::VerticalEdge, "┥"},
        {"罫線", false, TDrawn::HorizontalEdge, "┸"},
        {"罫線", false, TDrawn::Diagonal, "┛"},
        {"罫線", false, TDrawn::Corner, "┘"},
        {"罫線", false, TDrawn::VerticalLine, "┃"},
        {"罫線", false, TDrawn::HorizontalLine, "━"},
        {"罫線", false, TDrawn::Gradient, "┥"},
        {"罫線", true, TDrawn::Corner, "┘"},
        {"図形", false, TDrawn::Flat, "■"},
        {"図形", false, TDrawn::HorizontalEdge, "▼"},
        {"図形", false, TDrawn::Dot, "★"},
        {"図形", true, TDrawn::Diagonal, "▼"},
        {"濃淡", false, TDrawn::HorizontalLine, "一"},
        {"濃淡", false, TDrawn::Dot, "人"},
        {"濃淡", false, TDrawn::VerticalLine, "工"},
        {"濃淡", true, TDrawn::HorizontalEdge, "一"},
        {"図形", true, TDrawn::Flat, "■"},
        {"罫線", true, TDrawn::Flat, "┼"},
        {"濃淡", true, TDrawn::Flat, "鬱"},
    };
    for (const auto& c : cases) {
        const std::u32string set = GlyphSetCharacters(c.preset);
        const TShapeChooser chooser(set, TCellShape::Square, clWhite, c.cellBackground);
        const TShapeChoice choice = chooser.Choose(Drawn(c.block).data());
        EXPECT_EQ(Utf8(set[choice.index]), c.character)
            << c.preset << " " << int(c.block) << " " << c.cellBackground;
        if (c.block == TDrawn::Flat && c.cellBackground) {
            EXPECT_EQ(choice.ink, grey) << c.preset;
            EXPECT_EQ(choice.background, grey) << c.preset;
        }
        if (std::string(c.preset) == "罫線" &&
            (c.block == TDrawn::VerticalLine || c.block == TDrawn::HorizontalLine))
            EXPECT_EQ(choice.ink, clBlack) << c.preset;
        if (!c.cellBackground)
            EXPECT_EQ(choice.background, clWhite) << c.preset;
    }
}

// Each cell of the page of cell backgrounds is a run of its two colours
// unless the cell before it in its row has the same two; every row closes
// its runs; 上限 merges both colours and meets its limit, and a limit below
// one run a row is refused with the smallest size.
TEST_F(GlyphShapesPage, ThePageOfCellBackgroundsAndItsLimit)
{
    TPageSettings settings;
    settings.n = 32;
    settings.x0 = 0;
    settings.y0 = 0;
    settings.cellBackground = true;
    settings.glyphSet = "図形";
    // Cells of a smooth ramp: neighbours close, so a merge has room.
    const TReadPixel ramp = [](int32_t x, int32_t y) {
        return TColor::FromRgb(uint8_t(x * 8), uint8_t(y * 8), 90);
    };
    const TTextArtPage page = BuildExportPage(settings, ramp);
    const std::string header = page.Header;
    EXPECT_NE(header.find(kCellBackgroundStyle), std::string::npos);
    EXPECT_EQ(page.Lines.size(), 33u);
    EXPECT_EQ(page.Lines[0].rfind("<font color=\"#", 0), 0u);
    EXPECT_NE(page.Lines[0].find("\" style=\"background:#"), std::string::npos);
    for (size_t i = 0; i < 32; ++i)
        EXPECT_TRUE(page.Lines[i].ends_with("</font><BR>\r\n")) << i;
    EXPECT_EQ(page.Lines[32], "");
    // On a flat picture with cell backgrounds every cell is one colour, the
    // first of the set: one run a row.
    const TTextArtPage flat =
        BuildExportPage(settings, [](int32_t, int32_t) { return TColor::FromRgb(9, 99, 199); });
    std::string squares;
    for (int j = 0; j < 32; ++j)
        squares += "\x81\xA1";  // ■
    EXPECT_EQ(flat.Lines[5],
              "<font color=\"#0963C7\" style=\"background:#0963C7\">" + squares + "</font><BR>\r\n");

    const int64_t full = PageByteCount(page);
    settings.maxBytes = full / 2;
    TLimitReport report;
    const TTextArtPage limited = BuildExportPage(settings, ramp, {}, &report);
    EXPECT_LE(PageByteCount(limited), full / 2);
    EXPECT_GT(report.tolerance, 0);
    EXPECT_EQ(report.backgrounds.size(), 32u * 32u);
    EXPECT_GT(report.difference.mean, 0);
    settings.maxBytes = 1000;
    try {
        BuildExportPage(settings, ramp);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("上限 1,000 バイトに収まりません"), std::string::npos) << e.Message();
    }
}

// Without a set, the fixed glyph (or the phrase's character) keeps its
// place and gets the pair of colours for it; a set's character that no font
// has is refused by name.
TEST_F(GlyphShapesPage, FixedGlyphsAndCharactersNoFontHas)
{
    TPageSettings settings;
    settings.n = 32;
    settings.cellBackground = true;
    settings.phrase = "雨あ";
    const TTextArtPage page = BuildExportPage(settings, [](int32_t, int32_t) { return clBlack; });
    EXPECT_NE(page.Lines[0].find("\x89\x4A\x82\xA0\x89\x4A"), std::string::npos);  // 雨あ雨
    settings.phrase.clear();
    settings.cellBackground = false;
    settings.glyphSet = "■\uE000";  // a character of the code page's own area, in no font
    try {
        BuildExportPage(settings, [](int32_t, int32_t) { return clBlack; });
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("U+E000) はどのフォントにも字形がありません"), std::string::npos)
            << e.Message();
    }
}

// The preview holds the page's own cells: each one's chosen character, ink
// and background, under a limit the merged ones; and paints a cell's own
// background around its glyph.
TEST_F(GlyphShapesPage, ThePreviewShowsThePagesCells)
{
    TPageSettings settings;
    settings.n = 32;
    settings.x0 = 0;
    settings.y0 = 0;
    settings.square = true;
    settings.glyphSet = "罫線";
    settings.cellBackground = true;
    const TReadPixel ramp = [](int32_t x, int32_t y) {
        return TColor::FromRgb(uint8_t(x * 8), uint8_t(y * 8), 90);
    };
    for (const int64_t limit : {int64_t(0), int64_t(40000)}) {
        settings.maxBytes = limit;
        const TShapeCells cells = ShapeCells(settings, ramp);
        TLimitReport report;
        const TTextArtPage page = BuildPageOfShapeCells(settings, cells, &report);
        const TPagePreview preview = BuildPagePreview(settings, ramp);
        EXPECT_EQ(preview.ByteCount, PageByteCount(page));
        EXPECT_EQ(preview.Cells, report.cells);
        EXPECT_EQ(preview.Backgrounds, report.backgrounds);
        for (int32_t i = 0; i < 32; ++i)
            for (int32_t j = 0; j < 32; ++j)
                ASSERT_EQ(preview.Character(j, i), FromCp932(cells.characters[size_t(i * 32 + j)]))
                    << j << "," << i;
    }
    // One cell, its glyph blank: the preview shows its background only.
    TPagePreview blank;
    blank.N = 1;
    blank.SquareCells = true;
    blank.Cells = {clBlack};
    blank.Backgrounds = {TColor::FromRgb(0, 200, 0)};
    blank.Glyph = QStringLiteral("　");
    QImage image(20, 20, QImage::Format_RGB32);
    PaintPagePreview(image, blank);
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 200, 0));
}

// The web page's table of ink maps (korina_glyph_ink_table --maps) holds
// the presets' characters, each map the desktop's own in 255ths, so that
// the web page chooses as the desktop does.
TEST_F(GlyphShapesPage, TheWebTableHoldsThePresetsMapsExactly)
{
    QProcess gen;
    gen.start(QString::fromUtf8(KORINA_GLYPH_INK_TABLE), {QStringLiteral("--maps")});
    ASSERT_TRUE(gen.waitForFinished(120000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    std::u32string expected;
    for (const TGlyphPreset& preset : GlyphPresets())
        for (const char32_t c : GlyphSetCharacters(preset.name))
            if (expected.find(c) == std::u32string::npos)
                expected += c;
    size_t rows = 0;
    for (const QByteArray& line : gen.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("MAP("))
            continue;
        const QList<QByteArray> fields = line.mid(4, line.size() - 5).split(',');
        ASSERT_EQ(fields.size(), 1 + 100 + 110) << line.left(20).toStdString();
        const char32_t c = char32_t(fields[0].toUInt(nullptr, 16));
        EXPECT_NE(expected.find(c), std::u32string::npos) << uint32_t(c);
        size_t at = 1;
        for (const TCellShape shape : {TCellShape::Square, TCellShape::Plain})
            for (const float m : GlyphInkMap(c, shape))
                ASSERT_EQ(fields[int(at++)].toInt(), std::lround(m * 255.0f)) << uint32_t(c);
        ++rows;
    }
    EXPECT_EQ(rows, expected.size());
}
