/*
 * Pins down BuildTextArtPage byte for byte: it reads n by n cells through a callback, row by row
 * from a given origin, and gives a header, one line per row, a closing line and a footer. A font
 * tag opens at the first cell and then only where the resolved colour changes, row ends included.
 * The tests either compare the lines with hand-written tags or let CellsOf turn them back into
 * cells, often from a small picture held by Grid. Others cover the escaping of title and glyph,
 * the order of the callbacks, and the counts and coordinates that are refused.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/TextArtPage.h"
#include "engine/Exceptions.h"

namespace {

const std::string G = "\x81\x9C";  // "●" in code page 932
const std::string BR = "<BR>\r\n";
// The three channels differ to show a swapped byte order; kA needs its leading zeros (010203) and
// kB its upper-case letters (ABCDEF).
const TColor kA = TColor::FromRgb(1, 2, 3);
const TColor kB = TColor::FromRgb(0xAB, 0xCD, 0xEF);
const TColor kC = TColor::FromRgb(255, 0, 0);

std::string Tag(const std::string& rgb)
{
    return "</font><font color=\"#" + rgb + "\">";
}
// The page's first tag has no run to close, so it lacks the closing tag that Tag puts in front.
std::string FirstTag(const std::string& rgb)
{
    return "<font color=\"#" + rgb + "\">";
}

// A picture given as rows of letters; anything off it reads as the invalid
// colour.
struct Grid {
    // Rows from the top down, one letter per cell. Each letter used needs an entry in colors, as
    // at() throws for one without.
    std::vector<std::string> rows;
    std::map<char, TColor> colors;
    TColor operator()(int32_t x, int32_t y) const
    {
        // Each row is checked against its own length, and the signed tests come before the casts
        // to size_t, so a negative coordinate never becomes a huge index.
        if (y < 0 || y >= int32_t(rows.size()) || x < 0 || x >= int32_t(rows[size_t(y)].size()))
            return TColor::Invalid();
        return colors.at(rows[size_t(y)][size_t(x)]);
    }
};

// Reads the row lines back into the colour text of every cell, checking the
// run structure on the way: every line but the first continues the run
// before it unless it opens a tag, the first opens one without "</font>".
std::vector<std::vector<std::string>> CellsOf(const TTextArtPage& page, const std::string& glyph,
                                              int* runTags)
{
    std::vector<std::vector<std::string>> cells;
    // Kept outside the row loop because a run goes on over a row end: a line that starts without a
    // tag takes the colour the line above ended with.
    std::string run;
    *runTags = 0;
    for (size_t i = 0; i + 1 < page.Lines.size(); ++i) {
        std::string rest = page.Lines[i];
        if (i == 0) {
            EXPECT_EQ(rest.rfind("<font color=\"#", 0), 0u) << rest;
            // The first line is given the closing tag it lacks, so the loop below has one form of
            // tag to parse.
            rest = "</font>" + rest;
        }
        cells.emplace_back();
        // Each pass takes one tag or one glyph off the front until only the row end is left. An
        // empty glyph would match everywhere and erase nothing, so the second branch shuts it out.
        while (rest != BR) {
            if (rest.rfind("</font><font color=\"#", 0) == 0) {
                // The closing tag's 7 characters and the 14 up to and including the # make 21; the
                // six digits end at 27, the quote and bracket at 29.
                run = rest.substr(21, 6);
                EXPECT_EQ(rest.substr(27, 2), "\">");
                rest.erase(0, 29);
                ++*runTags;
            } else if (!glyph.empty() && rest.rfind(glyph, 0) == 0) {
                EXPECT_FALSE(run.empty()) << "glyph before any run";
                cells.back().push_back(run);
                rest.erase(0, glyph.size());
            } else {
                ADD_FAILURE() << "line " << i << " unexpected: " << rest;
                // Nothing was taken off the text here, so another pass would meet the same text
                // for ever.
                return cells;
            }
        }
    }
    EXPECT_EQ(page.Lines.back(), "</font>");
    return cells;
}

}  // namespace

// A 2 x 2 page from (5, 7). The last cell, (6, 8), reads as invalid and is written as 000000; the
// one before it goes on with the red from the row above and needs no tag.
TEST(TextArtPage, WorkedExample)
{
    std::vector<std::pair<int32_t, int32_t>> reads;
    std::vector<int32_t> rowsDone;
    const TReadPixel read = [&](int32_t x, int32_t y) {
        reads.emplace_back(x, y);
        return (x == 6 && y == 8) ? TColor::Invalid() : clRed;
    };
    const TTextArtPage page =
        BuildTextArtPage(read, 5, 7, 2, G, "t", clWhite, [&](int32_t i) { rowsDone.push_back(i); });

    EXPECT_EQ(page.Lines, (std::vector<std::string>{
                              "<font color=\"#FF0000\">" + G + G + BR,
                              G + "</font><font color=\"#000000\">" + G + BR,
                              "</font>",
                          }));
    EXPECT_EQ(reads, (std::vector<std::pair<int32_t, int32_t>>{{5, 7}, {6, 7}, {5, 8}, {6, 8}}));
    EXPECT_EQ(rowsDone, (std::vector<int32_t>{0, 1}));
}

TEST(TextArtPage, HeaderAndFooterTexts)
{
    struct Case {
        std::string title;
        TColor background;
        std::string titleLine;
        std::string colorText;
    } cases[] = {
        {"", clWhite, "<TITLE></TITLE>\r\n", "FFFFFF"},
        {"\x83\x65\x83\x58\x83\x67", TColor::FromRgb(10, 11, 12),
         "<TITLE>\x83\x65\x83\x58\x83\x67</TITLE>\r\n", "0A0B0C"},
        // Markup is written as text: the browser shows what was typed.
        {"a<b&\"c\"", clBtnFace, "<TITLE>a&lt;b&amp;\"c\"</TITLE>\r\n", "D4D0C8"},
        {"</TITLE><script>alert(1)</script>", clWhite,
         "<TITLE>&lt;/TITLE&gt;&lt;script&gt;alert(1)&lt;/script&gt;</TITLE>\r\n", "FFFFFF"},
        // A character the code page lacks stays the reference the
        // conversion wrote; an "&" that starts no such reference is text.
        {"&#128512; & &#; &#12 &amp;", clWhite,
         "<TITLE>&#128512; &amp; &amp;#; &amp;#12 &amp;amp;</TITLE>\r\n", "FFFFFF"},
        {"x", TColor::Invalid(), "<TITLE>x</TITLE>\r\n", "000000"},
        // Browsers look for the character set only in the first 1024 bytes.
        {std::string(3000, 't'), clWhite, "<TITLE>" + std::string(3000, 't') + "</TITLE>\r\n", "FFFFFF"},
    };
    const std::string charset =
        "<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n";
    for (const Case& c : cases) {
        const TTextArtPage page =
            BuildTextArtPage([](int32_t, int32_t) { return clBlack; }, 0, 0, 1, G, c.title, c.background);
        EXPECT_EQ(page.Header, "<HTML>\r\n" + charset + c.titleLine + "<BODY BGCOLOR=\"#" + c.colorText +
                                   "\">\r\n<CENTER>\r\n<FONT SIZE=\"1\">\r\n")
            << c.title;
        // 17 is the length of the title line without a title and 151 that of the whole header with
        // such a line, so a title adds its written length and nothing else.
        EXPECT_EQ(page.Header.size(), 151 + c.titleLine.size() - 17);
        // The charset line starts at byte 8 and is 73 long, so it ends at 81 whatever the title.
        // Behind the title of 3000 characters it would lie outside the window.
        EXPECT_LE(page.Header.find(charset) + charset.size(), 1024u);
        EXPECT_EQ(page.Footer, "</FONT></CENTER></BODY></HTML>\r\n");
    }
}

// A TColor holds red in its low byte: 0x00102030 has red 30, green 20 and blue 10, hence 302010.
// Values with the top bit set are system colour indexes, resolved before the digits are written.
TEST(TextArtPage, ColorTextIsRedGreenBlueUpperCaseOfTheResolvedColour)
{
    struct Case {
        TColor in;
        const char* text;
    } cases[] = {
        {TColor::FromRgb(10, 11, 12), "0A0B0C"},
        {clWhite, "FFFFFF"},
        {clRed, "FF0000"},
        {TColor(0x00102030u), "302010"},
        {TColor(0x80000005u), "FFFFFF"},  // window colour
        {clBtnFace, "D4D0C8"},
        {TColor(0x80000019u), "000000"},  // an index without a colour
        {TColor::Invalid(), "000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorText(c.in), c.text) << std::hex << c.in.Value();
}

// In reading order the cells are AAB, BBA, ACC: four runs over three rows, so neither the second
// nor the third line starts with a tag.
TEST(TextArtPage, RunsGoOnAcrossRowEnds)
{
    const Grid grid{{"AAB", "BBA", "ACC"}, {{'A', kA}, {'B', kB}, {'C', kC}}};
    const TTextArtPage page = BuildTextArtPage(grid, 0, 0, 3, G, "", clWhite);
    EXPECT_EQ(page.Lines, (std::vector<std::string>{
                              FirstTag("010203") + G + G + Tag("ABCDEF") + G + BR,
                              G + G + Tag("010203") + G + BR,  // B goes on from the row above
                              G + Tag("FF0000") + G + G + BR,  // so does A
                              "</font>",
                          }));
}

TEST(TextArtPage, CellsReadBackAsTheirResolvedColours)
{
    // Includes system colours that resolve to the colour of a neighbour: the
    // comparison is made on the resolved value.
    struct Case {
        std::vector<std::string> rows;
        int expectedTags;
    } cases[] = {
        {{"AAAA", "AAAA", "AAAA", "AAAA"}, 1},  {{"KKKK", "KKKK", "KKKK", "KKKK"}, 1},
        {{"ABAB", "BABA", "ABAB", "BABA"}, 13}, {{"AAAB", "BBBB", "BCCC", "CAAA"}, 4},
        {{"WSWS", "KIKI", "KKKK", "IIII"}, 2},  // S: window colour = white; I: invalid = black
    };
    const std::map<char, TColor> colors = {{'A', kA},
                                           {'B', kB},
                                           {'C', kC},
                                           {'K', clBlack},
                                           {'W', clWhite},
                                           {'S', TColor(0x80000005u)},
                                           {'I', TColor::Invalid()}};
    for (const Case& c : cases) {
        const Grid grid{c.rows, colors};
        const TTextArtPage page = BuildTextArtPage(grid, 0, 0, 4, G, "", clWhite);
        int tags = 0;
        const auto cells = CellsOf(page, G, &tags);
        ASSERT_EQ(cells.size(), 4u);
        for (int y = 0; y < 4; ++y) {
            ASSERT_EQ(cells[size_t(y)].size(), 4u) << "row " << y;
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(cells[size_t(y)][size_t(x)], ColorText(grid(x, y))) << x << "," << y;
        }
        EXPECT_EQ(tags, c.expectedTags) << c.rows[0];
    }
}

// Beside its lines the page gives what they hold: every cell's colour,
// where each run's digits are, the cells' characters; for one glyph and
// for characters of different lengths (markup among them).
TEST(TextArtPage, WhatTheLinesHoldComesBeside)
{
    const Grid grid{{"AAB", "BBA", "ACC"}, {{'A', kA}, {'B', kB}, {'C', kC}}};
    // One byte, two bytes, markup that grows to four when escaped, and a nine-byte reference kept
    // as it is: digit positions that assumed one length per cell would drift.
    const TCellCharacters mixed(std::vector<std::string>{"a", "\x82\xA0", "<", "&#128512;"});
    for (const TTextArtPage& page : {BuildTextArtPage(grid, 0, 0, 3, G, "t", clWhite),
                                     BuildTextArtPage(grid, 0, 0, 3, mixed, "", clWhite)}) {
        std::string lines;
        for (const std::string& line : page.Lines)
            lines += line;
        ASSERT_EQ(page.Cells.size(), 9u);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(page.Cells[size_t(y) * 3 + size_t(x)], grid(x, y)) << x << "," << y;
        // The runs' digits, each after its tag's opening, in the run's colour.
        const std::vector<std::string> runs = {"010203", "ABCDEF", "010203", "FF0000"};
        ASSERT_EQ(page.RunDigits.size(), runs.size());
        size_t tags = 0;
        // RunDigits counts bytes from the start of all the lines joined, without the header. A
        // tag's opening up to the # is 14 long, so the first entry is 14.
        for (size_t at = lines.find("<font color=\"#"); at != std::string::npos;
             at = lines.find("<font color=\"#", at + 1), ++tags)
            ASSERT_EQ(page.RunDigits[tags], at + 14);
        EXPECT_EQ(tags, runs.size());
        for (size_t r = 0; r < runs.size(); ++r)
            EXPECT_EQ(lines.substr(page.RunDigits[r], 6), runs[r]);
    }
    // One glyph gives one entry however many cells there are; a phrase gives its characters as
    // written, the less-than sign already escaped.
    EXPECT_EQ(BuildTextArtPage(grid, 0, 0, 3, G, "", clWhite).Characters, std::vector<std::string>{G});
    EXPECT_EQ(BuildTextArtPage(grid, 0, 0, 3, mixed, "", clWhite).Characters,
              (std::vector<std::string>{"a", "\x82\xA0", "&lt;", "&#128512;"}));
}

TEST(TextArtPage, CellsOffThePictureAreBlackAndShareRunsWithBlackInside)
{
    // A 3 x 3 picture: white with a black middle column; off it, the
    // invalid colour, as a bitmap reads there.
    const TReadPixel read = [](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= 3 || y >= 3)
            return TColor::Invalid();
        return x == 1 ? clBlack : clWhite;
    };

    struct Case {
        int32_t x0, y0, n;
        std::vector<std::string> expected;  // W white, K black
        // From (-1, -1) the black top row runs on into the second, then come white, black over the
        // row end, white and black: 5 tags. From (1, 0) each row ends off the picture, and that
        // black joins the black column starting the next row, so three rows of KWK give 7 tags and
        // not 9.
        int expectedTags;
    } cases[] = {
        {-1, -1, 3, {"KKK", "KWK", "KWK"}, 5},  // negative origin
        {1, 1, 3, {"KWK", "KWK", "KKK"}, 5},    // past the right and bottom edges
        {2, -2, 3, {"KKK", "KKK", "WKK"}, 3},   // past the right edge, above the top
        {-5, 4, 2, {"KK", "KK"}, 1},            // wholly off the picture
        {1, 0, 3, {"KWK", "KWK", "KWK"}, 7},
    };
    for (const Case& c : cases) {
        const TTextArtPage page = BuildTextArtPage(read, c.x0, c.y0, c.n, G, "", clWhite);
        int tags = 0;
        const auto cells = CellsOf(page, G, &tags);
        ASSERT_EQ(cells.size(), size_t(c.n));
        for (size_t y = 0; y < cells.size(); ++y) {
            std::string row;
            for (const std::string& cell : cells[y])
                row += cell == "000000" ? 'K' : cell == "FFFFFF" ? 'W' : '?';
            EXPECT_EQ(row, c.expected[y]) << c.x0 << "," << c.y0 << " row " << y;
        }
        EXPECT_EQ(tags, c.expectedTags) << c.x0 << "," << c.y0;
    }
}

TEST(TextArtPage, GlyphIsWrittenAsTextEvenWhenEmptyOrMarkup)
{
    // The three B cells follow one another, so the second line holds no tag and only the glyph's
    // written form varies between the cases. With the empty glyph the tags and row ends stay, with
    // nothing between them.
    const Grid grid{{"AB", "BB"}, {{'A', kA}, {'B', kB}}};
    struct Case {
        std::string glyph;
        std::string written;
    } cases[] = {
        {"", ""},
        {"\x81\x9C", "\x81\x9C"},
        {"<", "&lt;"},
        {">", "&gt;"},
        {"&", "&amp;"},
        {"\"", "\""},
        {"<&\"\x81\x9C", "&lt;&amp;\"\x81\x9C"},
        {"&#128512;", "&#128512;"},  // what the code page conversion writes for a character it lacks
    };
    for (const Case& c : cases) {
        const TTextArtPage page = BuildTextArtPage(grid, 0, 0, 2, c.glyph, "", clWhite);
        const std::string& g = c.written;
        EXPECT_EQ(page.Lines, (std::vector<std::string>{
                                  FirstTag("010203") + g + Tag("ABCDEF") + g + BR,
                                  g + g + BR,
                                  "</font>",
                              }))
            << c.glyph;
        // A phrase's characters are written the same way.
        const TTextArtPage phrase =
            BuildTextArtPage(grid, 0, 0, 2, TCellCharacters({c.glyph, "x"}), "", clWhite);
        EXPECT_EQ(phrase.Lines, (std::vector<std::string>{
                                    FirstTag("010203") + g + Tag("ABCDEF") + "x" + BR,
                                    g + "x" + BR,
                                    "</font>",
                                }))
            << c.glyph;
    }
}

TEST(TextArtPage, LargestPageFillsAllHundredLines)
{
    // Every cell its own colour, so every cell opens a run.
    const TReadPixel read = [](int32_t x, int32_t y) {
        // The x and y bytes alone make all 9801 colours differ, so no two neighbours share a run,
        // in a row or over a row end.
        return TColor::FromRgb(uint8_t(x), uint8_t(y), uint8_t(x ^ y));
    };
    const TTextArtPage page = BuildTextArtPage(read, 0, 0, 99, G, "", clWhite);
    ASSERT_EQ(page.Lines.size(), size_t(TTextArtPage::MaxPageLines));
    EXPECT_EQ(page.Lines.back(), "</font>");
    int tags = 0;
    const auto cells = CellsOf(page, G, &tags);
    EXPECT_EQ(tags, 99 * 99);
    ASSERT_EQ(cells.size(), 99u);
    EXPECT_EQ(cells[98].size(), 99u);
    // The row comes first in cells, while read takes x first; unequal indexes show a swap of the
    // two.
    EXPECT_EQ(cells[98][97], ColorText(read(97, 98)));
}

// The count is checked before the first cell is read, so neither callback runs for a refused one,
// and the message names both that count and the limit.
TEST(TextArtPage, CellCountOutsideOneToNinetyNineIsRejected)
{
    for (int32_t n : {0, 100, -1, INT32_MIN, INT32_MAX}) {
        int reads = 0;
        int rows = 0;
        try {
            BuildTextArtPage(
                [&](int32_t, int32_t) {
                    ++reads;
                    return clBlack;
                },
                0, 0, n, G, "", clWhite, [&](int32_t) { ++rows; });
            ADD_FAILURE() << "accepted N = " << n;
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(std::to_string(n)), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find("99"), std::string::npos) << e.Message();
        }
        EXPECT_EQ(reads, 0);
        EXPECT_EQ(rows, 0);
    }
    // 1 is the smallest count accepted; the largest, 99, is built in the test before.
    EXPECT_EQ(BuildTextArtPage([](int32_t, int32_t) { return clBlack; }, 0, 0, 1, G, "", clWhite).Lines,
              (std::vector<std::string>{FirstTag("000000") + G + BR, "</font>"}));
}

TEST(TextArtPage, RowDoneFollowsEachCompletedRowInOrder)
{
    // One log for both callbacks shows their order against each other: a row is announced after
    // its last cell and before the next row's first. The number passed is the row within the page
    // (0), not the picture's y (20).
    std::vector<std::string> events;
    const TReadPixel read = [&](int32_t x, int32_t y) {
        events.push_back("read " + std::to_string(x) + "," + std::to_string(y));
        return clBlack;
    };
    BuildTextArtPage(read, 10, 20, 3, G, "", clWhite,
                     [&](int32_t i) { events.push_back("row " + std::to_string(i)); });
    EXPECT_EQ(events, (std::vector<std::string>{
                          "read 10,20",
                          "read 11,20",
                          "read 12,20",
                          "row 0",
                          "read 10,21",
                          "read 11,21",
                          "read 12,21",
                          "row 1",
                          "read 10,22",
                          "read 11,22",
                          "read 12,22",
                          "row 2",
                      }));
}

TEST(TextArtPage, FailingPixelReadPropagatesAfterTheRowsAlreadyAnnounced)
{
    std::vector<int32_t> rows;
    const TReadPixel read = [](int32_t x, int32_t y) -> TColor {
        // The failure comes in the middle of row 2, after its first cell: rows 0 and 1 have been
        // announced, row 2 never is, and the exception reaches the caller with its type kept.
        if (y == 2 && x == 1)
            throw EInvalidGraphicOperation::NoBitmap();
        return clBlack;
    };
    EXPECT_THROW(BuildTextArtPage(read, 0, 0, 4, G, "", clWhite, [&](int32_t i) { rows.push_back(i); }),
                 EInvalidGraphicOperation);
    EXPECT_EQ(rows, (std::vector<int32_t>{0, 1}));
}

TEST(TextArtPage, CoordinatesBeyondTheIntegerRangeRaiseOverflow)
{
    const TReadPixel read = [](int32_t, int32_t) { return clBlack; };
    // Three columns from INT32_MAX - 1 would end at INT32_MAX + 1; in the next line it is the
    // second row that has no coordinate.
    EXPECT_THROW(BuildTextArtPage(read, INT32_MAX - 1, 0, 3, G, "", clWhite), EIntOverflow);
    EXPECT_THROW(BuildTextArtPage(read, 0, INT32_MAX, 2, G, "", clWhite), EIntOverflow);
    // The last column is INT32_MAX itself, which still fits. What counts is the last cell read, as
    // the origin plus n would already be one too many here.
    EXPECT_NO_THROW(BuildTextArtPage(read, INT32_MAX - 2, INT32_MIN, 3, G, "", clWhite));
}

TEST(TextArtPage, SquareCellsAddOnlyTheStyleLineAfterTheCharsetLine)
{
    const std::string charset =
        "<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n";
    const Grid grid{{"AAB", "BCA", "CCC"}, {{'A', kA}, {'B', kB}, {'C', kC}}};
    struct Case {
        int32_t x0, y0, n;
        std::string glyph, title;
        TColor background;
    } cases[] = {
        {0, 0, 3, G, "", clWhite},
        {-2, 1, 5, G, "\x83\x65\x83\x58\x83\x67", TColor::FromRgb(10, 11, 12)},  // partly off the picture
        {1, 1, 1, "", "a<b&\"c\"", clBtnFace},
        {0, 0, 99, "\x81\xA1", std::string(2000, 't'), TColor::Invalid()},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> rows;
        const TTextArtPage plain = BuildTextArtPage(grid, c.x0, c.y0, c.n, c.glyph, c.title, c.background);
        const TTextArtPage square = BuildTextArtPage(
            grid, c.x0, c.y0, c.n, c.glyph, c.title, c.background, [&](int32_t i) { rows.push_back(i); },
            true);
        EXPECT_EQ(square.Lines, plain.Lines) << c.n;
        EXPECT_EQ(square.Footer, plain.Footer);
        EXPECT_EQ(rows.size(), size_t(c.n));
        const size_t afterCharset = plain.Header.find(charset) + charset.size();
        // The charset line follows the 8 bytes of the first line. The style goes in behind it, so
        // it cannot push the charset towards the end of the window.
        ASSERT_EQ(plain.Header.find(charset), 8u);
        EXPECT_EQ(square.Header, plain.Header.substr(0, afterCharset) + std::string(kSquareCellsStyle) +
                                     plain.Header.substr(afterCharset));
    }

    // One line, a style element of its own, short enough that the charset
    // line before it stays far inside the first 1024 bytes.
    const std::string style(kSquareCellsStyle);
    EXPECT_EQ(style.rfind("<STYLE>", 0), 0u) << style;
    // The first line break found is the one at the end, so the style is a single line. The closing
    // tag's 8 characters and the break's 2 make the 10 below.
    EXPECT_EQ(style.find("\r\n"), style.size() - 2) << style;
    EXPECT_EQ(style.find("</STYLE>"), style.size() - 10) << style;
    EXPECT_LT(style.size(), 200u);
}
