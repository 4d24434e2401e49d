// The phrase: what its text makes of the cells' characters, and the page
// and the preview that show them in the glyph's place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhraseCells.h"
#include "export/HtmlExport.h"
#include "export/PagePreview.h"
#include "export/PageText.h"
#include "export/Phrase.h"
#include "platform/Cp932.h"
#include "engine/Exceptions.h"

namespace {

const std::string G = "\x81\x9C";  // "●" in code page 932
const std::string BR = "<BR>\r\n";

std::string Tag(const std::string& rgb)
{
    return "</font><font color=\"#" + rgb + "\">";
}
std::string FirstTag(const std::string& rgb)
{
    return "<font color=\"#" + rgb + "\">";
}

std::string Joined(const TTextArtPage& page)
{
    std::string bytes = page.Header;
    for (const std::string& line : page.Lines)
        bytes += line;
    return bytes + page.Footer;
}

TEST(PhraseTest, TypedTextBecomesOneFullWidthCharacterPerCell)
{
    const struct {
        const char* typed;               // UTF-8
        std::vector<std::string> cells;  // code page 932 bytes
        int length;
    } cases[] = {
        {"Hi!", {"\x82\x67", "\x82\x89", "\x81\x49"}, 3},
        {"a b", {"\x82\x81", "\x81\x40", "\x82\x82"}, 3},  // a space is U+3000
        {"~\\", {"\x81\x60", "\x81\x5F"}, 2},
        // Markup typed is full-width, never the page's own.
        {"<&\">", {"\x81\x83", "\x81\x95", "\xFA\x57", "\x81\x84"}, 4},
        // ¥ and ‾ would be the one-byte \ and ~ in code page 932.
        {"¥‾", {"\x81\x8F", "\x81\x50"}, 2},
        {"漢字", {"\x8A\xBF", "\x8E\x9A"}, 2},
        // Half-width katakana and punctuation; a sound mark joins its kana
        // where Unicode has the joined one, and stands alone otherwise.
        {"｢ｱｲｰ｣｡", {"\x81\x75", "\x83\x41", "\x83\x43", "\x81\x5B", "\x81\x76", "\x81\x42"}, 6},
        {"ｶﾞｷﾞﾊﾟｳﾞ", {"\x83\x4B", "\x83\x4D", "\x83\x70", "\x83\x94"}, 8},
        {"ｸﾟｱﾞ", {"\x83\x4E", "\x81\x4B", "\x83\x41", "\x81\x4A"}, 4},
        {"ﾞﾃﾞｽ", {"\x81\x4A", "\x83\x66", "\x83\x58"}, 4},
        // Joined, but not in the code page: its character reference.
        {"ﾜﾞ", {"&#12535;"}, 2},
        // Outside the code page.
        {"😀a€", {"&#128512;", "\x82\x81", "&#8364;"}, 3},
        // Qt's grapheme rules split a surrogate pair before U+1099 (the
        // fuzzer found it); the character stays whole.
        {"😀\u1099A", {"&#128512;", "&#4249;", "\x82\x60"}, 3},
        // A character with its marks is one cell, joined where Unicode can.
        {"か\u3099", {"\x82\xAA"}, 2},
        {"e\u0301", {"\x82\x85&#769;"}, 2},
        // Joining never gives a half-width character back: the Kelvin sign
        // is K, the Greek question mark a semicolon.
        {"\u212A\u0308\u037E\u0301", {"\x82\x6A&#776;", "\x81\x47&#769;"}, 4},
        {"👍🏽あ", {"&#128077;&#127997;", "\x82\xA0"}, 3},
        // Line breaks, controls and invisible characters are dropped.
        {"A\r\nB\tC\x01\x7F\u0085\u2028", {"\x82\x60", "\x82\x61", "\x82\x62"}, 3},
        {"\u200B\u3042\uFEFF\u0301", {"\x82\xA0"}, 1},
        {"\r\n\t", {}, 0},
        {"", {}, 0},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(PhraseCellBytes(typed), c.cells) << c.typed;
        EXPECT_EQ(PhraseLength(typed), c.length) << c.typed;
        // The preview's characters are those the page's bytes stand for.
        const QStringList characters = PhraseCharacters(typed);
        ASSERT_EQ(characters.size(), qsizetype(c.cells.size())) << c.typed;
        for (size_t k = 0; k < c.cells.size(); ++k) {
            if (c.cells[k].find("&#") == std::string::npos) {
                EXPECT_EQ(characters[qsizetype(k)], FromCp932(c.cells[k])) << c.typed << " " << k;
            }
        }
    }
}

TEST(PhraseTest, EveryCharacterOfThePlaneAloneOrWithAMarkGivesAFullWidthCellOrNone)
{
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString alone = QChar(char16_t(c));
        for (const QString& typed :
             {alone, alone + QChar(u'\u0301'), alone + QChar(u'\u0353'), alone + QChar(u'\uFF9E')})
            for (const std::string& cell : PhraseCellBytes(typed))
                ASSERT_TRUE(IsFullWidthCell(cell)) << std::hex << uint32_t(c) << " " << typed.size();
    }
}

TEST(PhraseTest, AtMost256CharactersAsTypedTheDroppedNotCounted)
{
    const struct {
        QString typed;
        bool taken;
    } cases[] = {
        {QString(256, QChar(u'あ')), true},
        {QString(257, QChar(u'あ')), false},
        {QString(257, QLatin1Char('a')), false},
        {QString(256, QLatin1Char('a')) + QStringLiteral("\r\n\t"), true},
        {QString(128, QChar(u'ｶ')) + QString(128, QChar(u'ﾞ')), true},  // 128 cells, 256 typed
        {QString(129, QChar(u'ｶ')) + QString(128, QChar(u'ﾞ')), false},
        {QString(1000, QLatin1Char('\n')) + QStringLiteral("x"), true},
    };
    for (const auto& c : cases) {
        const std::string what =
            c.typed.left(3).toStdString() + "... (" + std::to_string(c.typed.size()) + ")";
        if (c.taken) {
            EXPECT_NO_THROW(PhraseCellBytes(c.typed)) << what;
            continue;
        }
        const int length = PhraseLength(c.typed);
        EXPECT_GT(length, 256) << what;
        try {
            PhraseCellBytes(c.typed);
            ADD_FAILURE() << "took " << what;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "文字列は 256 文字までです (" + std::to_string(length) + " 文字)");
        }
    }
}

// A 3 x 3 picture whose runs go on across the row ends.
TColor Runs(int32_t x, int32_t y)
{
    static const char* const rows[] = {"AAB", "BBA", "ACC"};
    const char c = rows[y][x];
    return c == 'A' ? TColor::FromRgb(1, 2, 3) : c == 'B' ? TColor::FromRgb(0xAB, 0xCD, 0xEF) : clRed;
}

TEST(PhraseTest, CharactersGoOnInReadingOrderAndRunsMergeAcrossThem)
{
    const std::string a = "\x82\xA0", i = "\x82\xA2", u = "\x82\xA4", e = "\x82\xA6";  // あいうえ
    const TTextArtPage page = BuildTextArtPage(Runs, 0, 0, 3, TCellCharacters({a, i, u, e}), "", clWhite);
    EXPECT_EQ(page.Lines, (std::vector<std::string>{
                              FirstTag("010203") + a + i + Tag("ABCDEF") + u + BR,
                              e + a + Tag("010203") + i + BR,  // on from the row above
                              u + Tag("FF0000") + e + a + BR,
                              "</font>",
                          }));
}

TEST(PhraseTest, RunsAreExactlyThoseOfTheGlyphPage)
{
    // Characters of one byte that no tag holds, taken out again, leave the
    // page of an empty glyph: no run opens or closes for a character.
    const TReadPixel pictures[] = {
        [](int32_t x, int32_t y) { return TColor::FromRgb(uint8_t(x), uint8_t(y), uint8_t(x ^ y)); },
        [](int32_t x, int32_t y) { return (x / 3 + y) % 4 == 0 ? clBlack : clWhite; },
        [](int32_t, int32_t) { return clRed; },
    };
    for (const TReadPixel& read : pictures)
        for (int32_t n : {1, 7, 99}) {
            std::string phrasePage = Joined(
                BuildTextArtPage(read, -3, 2, n, TCellCharacters({"!", "?", "@@"}), "t", clWhite, {}, true));
            std::erase_if(phrasePage, [](char c) { return c == '!' || c == '?' || c == '@'; });
            EXPECT_TRUE(phrasePage == Joined(BuildTextArtPage(read, -3, 2, n, "", "t", clWhite, {}, true)))
                << n;
        }
}

TEST(PhraseTest, ThePagesCellsHoldThePhraseAndAnEmptyOneLeavesTheGlyphPage)
{
    const TReadPixel read = [](int32_t x, int32_t y) { return (x + y) % 2 ? clBlack : clWhite; };
    for (bool square : {false, true}) {
        TPageSettings settings;
        settings.x0 = 0;
        settings.y0 = 0;
        settings.n = 32;
        settings.square = square;
        const std::string glyphPage = Joined(BuildExportPage(settings, read));
        EXPECT_TRUE(glyphPage ==
                    Joined(BuildTextArtPage(read, 0, 0, 32, settings.glyph, "", clWhite, {}, square)));
        // Only dropped characters count as no phrase.
        settings.phrase = "\r\n\t";
        EXPECT_TRUE(Joined(BuildExportPage(settings, read)) == glyphPage);

        settings.phrase = "ｶﾞ 雨";
        const TTextArtPage page = BuildExportPage(settings, read);
        const TTextArtPage expected = BuildTextArtPage(
            read, 0, 0, 32, TCellCharacters({"\x83\x4B", "\x81\x40", "\x89\x4A"}), "", clWhite, {}, square);
        EXPECT_TRUE(Joined(page) == Joined(expected));
        // 32 cells a row, 3 characters: row 1 starts with the third.
        EXPECT_EQ(page.Lines[1].substr(0, 2), "\x89\x4A");
        EXPECT_EQ(page.Header.find(kSquareCellsStyle) != std::string::npos, square);
    }
}

TEST(PhraseTest, APhraseBeyondTheLimitIsRefusedBeforeAnyPixelIsRead)
{
    int reads = 0;
    const TReadPixel read = [&reads](int32_t, int32_t) {
        ++reads;
        return clWhite;
    };
    TPageSettings settings;
    settings.phrase = std::string(257, 'a');
    EXPECT_THROW(BuildExportPage(settings, read), Exception);
    EXPECT_THROW(BuildPagePreview(settings, read), Exception);
    EXPECT_EQ(reads, 0);
}

TEST(PhraseTest, ThePreviewAndTheClipboardHoldThePhrasesCharacters)
{
    const TReadPixel read = [](int32_t x, int32_t) { return x < 40 ? clRed : clBlack; };
    TPageSettings settings;
    settings.n = 33;
    settings.phrase = "ﾜﾞ漢字ｶﾞ";
    const TPagePreview preview = BuildPagePreview(settings, read);
    EXPECT_EQ(preview.Characters, (QStringList{"ヷ", "漢", "字", "ガ"}));
    EXPECT_EQ(preview.Glyph, QStringLiteral("●"));
    EXPECT_EQ(preview.Character(0, 0), QStringLiteral("ヷ"));
    EXPECT_EQ(preview.Character(3, 0), QStringLiteral("ガ"));
    EXPECT_EQ(preview.Character(0, 1), QStringLiteral("漢"));    // cell 33, the second
    EXPECT_EQ(preview.Character(32, 32), QStringLiteral("ヷ"));  // cell 1088
    const TTextArtPage page = BuildExportPage(settings, read);
    EXPECT_EQ(preview.ByteCount, PageByteCount(page));

    // The clipboard's text decodes the page: the characters the code page
    // has, and the reference of the one it lacks, which HTML shows as ヷ.
    const QString text = PageClipboardText(page);
    EXPECT_TRUE(text.contains(QStringLiteral("&#12535;漢字ガ&#12535;漢")));
    EXPECT_FALSE(text.contains(QStringLiteral("●")));
}

}  // namespace
