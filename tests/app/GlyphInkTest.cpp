// A glyph's coverage from its outline in the page's font, against what the
// browsers show of it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <map>

#include "app/GlyphInk.h"
#include "engine/GlyphCoverage.h"

// Square cells of black glyphs on white in headless Chromium 156 and
// Firefox ESR 153 with IPAGothic, 1 - the mean linear luminance of the cell
// (scripts/measure-cells.sh --coverage).
TEST(GlyphInkTest, OutlineCoverageIsWithinFiveHundredthsOfTheBrowsers)
{
    const struct {
        char32_t ch;
        double chromium, firefox;
    } glyphs[] = {
        {U'●', 0.5748, 0.5788},  {U'■', 0.5992, 0.6014},  {U'★', 0.3155, 0.3185},
        {U'あ', 0.3253, 0.3277}, {U'永', 0.3194, 0.3319}, {U'Ａ', 0.1993, 0.2026},
    };
    for (const auto& g : glyphs) {
        const double outline = PageGlyphInk(g.ch) / 100;  // a square cell is 10 x 10 px
        EXPECT_NEAR(outline, g.chromium, 0.05) << uint32_t(g.ch);
        EXPECT_NEAR(outline, g.firefox, 0.05) << uint32_t(g.ch);
    }
}

// Characters outside the browsers' table take the outline's coverage once
// the window's source is in; characters without ink cover nothing.
TEST(GlyphInkTest, UnmeasuredCharactersTakeTheirOutline)
{
    UseOutlineCoverage();
    ASSERT_TRUE(HasGlyphInkSource());
    EXPECT_FALSE(MeasuredCoverage(U'〒', TCellShape::Square));
    const double square = GlyphCoverage(U'〒', TCellShape::Square);
    EXPECT_NEAR(square, PageGlyphInk(U'〒') / 100, 1e-12);
    EXPECT_GT(square, 0.1);
    EXPECT_LT(square, 0.6);
    // The plain page's line is 11 px high: the same ink over more room.
    EXPECT_NEAR(GlyphCoverage(U'〒', TCellShape::Plain), square * 10 / 11, 1e-12);
    EXPECT_EQ(GlyphCoverage(U'　', TCellShape::Square), 0.0);
    EXPECT_NEAR(TextCoverage("", TCellShape::Square), 0.0, 0);
    EXPECT_DOUBLE_EQ(TextCoverage("●■", TCellShape::Square), 1.0);  // more than a cell: all of it
}

// The web build's table of inks (web/engine/GlyphInkTableGen.cpp) holds
// exactly the outline's ink of each character, the same double bit for bit,
// and only characters code page 932 writes as themselves.
TEST(GlyphInkTest, TheWebTableHoldsTheOutlinesInkExactly)
{
    const auto table = [](const QStringList& arguments) {
        QProcess gen;
        gen.start(QString::fromUtf8(KORINA_GLYPH_INK_TABLE), arguments);
        EXPECT_TRUE(gen.waitForFinished(120000));
        EXPECT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
        std::map<char32_t, double> inks;
        for (const QByteArray& line : gen.readAllStandardOutput().split('\n')) {
            unsigned code = 0;
            double ink = 0;
            if (std::sscanf(line.constData(), "INK(0x%X, %la)", &code, &ink) == 2)
                inks[code] = ink;
        }
        return inks;
    };
    // 永 and Ａ are also measured; 〒, ㈱, 髙 and the half-width ｱ are not; the
    // ideographic space has no ink.
    const std::map<char32_t, double> sample = table({QStringLiteral("永Ａ〒㈱髙ｱ　A")});
    ASSERT_EQ(sample.size(), 8u);
    for (const auto& [ch, ink] : sample) {
        const double desktop = PageGlyphInk(ch);
        EXPECT_EQ(std::memcmp(&ink, &desktop, sizeof ink), 0)
            << uint32_t(ch) << ": " << ink << " " << desktop;
    }
    EXPECT_GT(sample.at(U'永'), 10.0);
    EXPECT_EQ(sample.at(U'　'), 0.0);

    const std::map<char32_t, double> whole = table({});
    for (const char32_t ch : {U'永', U'〒', U'㈱', U'髙', U'ｱ', U'　', U'A', U'～', U'①'})
        EXPECT_EQ(whole.count(ch), 1u) << uint32_t(ch);
    // Written as character references, or not at all: no ink of theirs.
    for (const char32_t ch : {U'ヷ', U'\U0001F600', U'\n', U'é'})
        EXPECT_EQ(whole.count(ch), 0u) << uint32_t(ch);
    EXPECT_GT(whole.size(), 7000u);
    EXPECT_EQ(whole.at(U'〒'), sample.at(U'〒'));
}
