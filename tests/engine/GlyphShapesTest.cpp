// 字形を選ぶ and マスの背景色 in the engine: the choice among candidates and
// their colours, on ink maps drawn here (characters of the private use
// area, so that no real glyph's map is cached in their place), and the set
// as typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ColourScience.h"
#include "engine/Exceptions.h"
#include "engine/GlyphShapes.h"
#include "engine/PageOptions.h"
#include "engine/PagePipeline.h"
#include "engine/UnicodeText.h"
#include "engine/Utf8.h"

namespace {

constexpr char32_t kLeftHalf = U'\uE000';
constexpr char32_t kTopHalf = U'\uE001';
constexpr char32_t kFull = U'\uE002';
constexpr char32_t kHalfEverywhere = U'\uE003';
constexpr char32_t kNoFont = U'\uE004';

bool DrawnMap(char32_t ch, int32_t width, int32_t height, float* coverage)
{
    if (ch == kNoFont)
        return false;
    for (int32_t v = 0; v < height; ++v)
        for (int32_t u = 0; u < width; ++u) {
            float m = 0;
            if (ch == kLeftHalf)
                m = u < width / 2 ? 1 : 0;
            else if (ch == kTopHalf)
                m = v < height / 2 ? 1 : 0;
            else if (ch == kFull)
                m = 1;
            else if (ch == kHalfEverywhere)
                m = 0.5f;
            coverage[v * width + u] = m;
        }
    return true;
}

// A 10 x 10 block: `left` on the left half, `right` on the right.
std::vector<float> Halves(TColor left, TColor right)
{
    std::vector<float> block(300);
    for (int v = 0; v < 10; ++v)
        for (int u = 0; u < 10; ++u) {
            const TColor c = u < 5 ? left : right;
            float* p = &block[size_t(v * 10 + u) * 3];
            p[0] = float(SrgbToLinear(c.Red()));
            p[1] = float(SrgbToLinear(c.Green()));
            p[2] = float(SrgbToLinear(c.Blue()));
        }
    return block;
}

class GlyphShapes : public testing::Test {
protected:
    void SetUp() override { SetGlyphInkMapSource(&DrawnMap); }
};

}  // namespace

TEST_F(GlyphShapes, ChoosesTheShapeAndSolvesItsColours)
{
    const TColor red = TColor::FromRgb(255, 0, 0), blue = TColor::FromRgb(0, 0, 255);
    const TColor grey = TColor::FromRgb(0x80, 0x80, 0x80);
    const struct {
        const char* name;
        std::u32string set;
        TColor page;
        bool cellBackground;
        std::vector<float> block;
        uint32_t index;
        TColor ink, background;
    } cases[] = {
        {"both colours of an edge, exactly",
         {kTopHalf, kLeftHalf},
         clWhite,
         true,
         Halves(red, blue),
         1,
         red,
         blue},
        {"an edge on the page's background",
         {kTopHalf, kLeftHalf},
         clWhite,
         false,
         Halves(clBlack, clWhite),
         1,
         clBlack,
         clWhite},
        {"a flat block fits all: the first",
         {kTopHalf, kLeftHalf},
         clWhite,
         true,
         Halves(grey, grey),
         0,
         grey,
         grey},
        {"the first, in the other order",
         {kLeftHalf, kTopHalf},
         clWhite,
         true,
         Halves(grey, grey),
         0,
         grey,
         grey},
        // White on black through half the light needs an ink of 2: clamped.
        {"an ink beyond white is white",
         {kHalfEverywhere},
         clBlack,
         false,
         Halves(clWhite, clWhite),
         0,
         clWhite,
         clBlack},
        // A glyph of one coverage everywhere shows only the mix.
        {"a full glyph: both colours the mean", {kFull}, clWhite, true, Halves(grey, grey), 0, grey, grey},
        // Without backgrounds the fuller glyph reaches a dark block best.
        {"a dark flat block on white",
         {kLeftHalf, kFull},
         clWhite,
         false,
         Halves(clBlack, clBlack),
         1,
         clBlack,
         clWhite},
    };
    for (const auto& c : cases) {
        const TShapeChooser chooser(c.set, TCellShape::Square, c.page, c.cellBackground);
        const TShapeChoice choice = chooser.Choose(c.block.data());
        EXPECT_EQ(choice.index, c.index) << c.name;
        EXPECT_EQ(choice.ink, c.ink) << c.name;
        EXPECT_EQ(choice.background, c.background) << c.name;
    }
}

TEST_F(GlyphShapes, AGlyphNoFontHasIsRefused)
{
    try {
        GlyphInkMap(kNoFont, TCellShape::Square);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("U+E004) はどのフォントにも字形がありません"), std::string::npos)
            << e.Message();
    }
    EXPECT_EQ(InkGridOf(TCellShape::Square).Height, 10);
    EXPECT_EQ(InkGridOf(TCellShape::Plain).Height, 11);
    EXPECT_EQ(GlyphInkMap(kLeftHalf, TCellShape::Plain).size(), 110u);
}

TEST(GlyphSet, AsTyped)
{
    EXPECT_EQ(GlyphSetCharacters(""), U"");
    EXPECT_EQ(GlyphSetCharacters("●"), U"●");  // one: every cell that glyph, its colours solved
    for (const TGlyphPreset& preset : GlyphPresets())
        EXPECT_EQ(GlyphSetCharacters(preset.name).size(), Utf8ToUtf32(preset.characters).size())
            << preset.name;
    EXPECT_EQ(GlyphSetCharacters("図形").front(), U'■');
    // Half-width forms as the phrase makes them, invisible ones dropped,
    // each character once.
    EXPECT_EQ(GlyphSetCharacters("A\u200BAｱ ●●"), U"Ａア　●");
    EXPECT_EQ(GlyphSetCharacters("か\u3099"), U"が");
    EXPECT_THROW(GlyphSetCharacters("👍🏽"), Exception);
    std::string many;
    for (char32_t c = U'一'; c < U'一' + 300; ++c)
        AppendUtf8(many, c);
    try {
        GlyphSetCharacters(many);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "字形を選ぶ: 字形は 256 文字までです (300 文字)");
    }
}

// One rule for the set's length everywhere: the command line reads the
// option (ReadPageOption) and the window and the web page build the page
// (GlyphSetCharacters); a set is taken or refused by both alike, counting
// its characters once normalised, each once.
TEST(GlyphSet, LengthOneRuleForEveryReader)
{
    const auto kanji = [](int count) {
        std::string out;
        for (char32_t c = U'一'; c < U'一' + char32_t(count); ++c)
            AppendUtf8(out, c);
        return out;
    };
    const auto times = [](std::string_view text, int count) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += text;
        return out;
    };
    const struct {
        std::string typed;
        int32_t length;
        const char* what;
    } cases[] = {
        {kanji(300), 300, "300 characters"},
        {kanji(257), 257, "one past the limit"},
        {kanji(256), 256, "at the limit"},
        {kanji(256) + times("一", 44), 256, "300 typed, repeats counted once"},
        {kanji(255) + times("ｱア", 20), 256, "half-width and full-width forms are one character"},
        {kanji(255) + "ｶﾞ", 256, "a half-width kana with its mark is one"},
        {kanji(256) + times("\u200B\uFEFF", 30), 256, "invisible characters are not counted"},
        {kanji(256) + times("\u200B", 30) + "■", 257, "and do not hide one past the limit"},
        {"図形", int32_t(Utf8ToUtf32(GlyphPresets()[0].characters).size()), "a preset counts its characters"},
    };
    const TPageOption& option = PageOption("glyphSet");
    for (const auto& c : cases) {
        EXPECT_EQ(GlyphSetLength(c.typed), c.length) << c.what;
        const bool taken = c.length <= GlyphSetLimits::MaxCharacters;
        bool built = true;
        try {
            GlyphSetCharacters(c.typed);
        } catch (const Exception&) {
            built = false;
        }
        TPageSettings settings;
        const auto error = ReadPageOption(option, c.typed, settings);
        EXPECT_EQ(built, taken) << c.what;
        EXPECT_EQ(!error, taken) << c.what << ": " << error.value_or("");
        if (!taken)
            EXPECT_EQ(error, "more than 256 characters (" + std::to_string(c.length) + ")") << c.what;
    }
}

TEST(GlyphSet, RefusedWithAPhraseAndForCharactersWithoutAMap)
{
    TPageSettings settings;
    settings.n = 32;
    settings.glyphSet = "図形";
    settings.phrase = "あいう";
    const TReadPixel white = [](int32_t, int32_t) { return clWhite; };
    try {
        BuildExportPage(settings, white);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), GlyphSetWithPhraseMessage());
    }
    // A character code page 932 lacks: the web page has no map for it.
    settings.phrase.clear();
    settings.glyphSet = "■▀";
    try {
        BuildExportPage(settings, white);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("「▀」は字形の形が分からない"), std::string::npos) << e.Message();
    }
}
