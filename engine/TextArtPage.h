// Builds the text-art page: every pixel under the frame becomes one glyph in
// that pixel's colour. Pure: reads pixels only through the given operation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Color.h"

struct TTextArtPage {
    static constexpr int MaxPageLines = 100;
    std::string Header;
    std::vector<std::string> Lines;  // N row lines, then the closing line
    std::string Footer;
    // What the lines hold, as the builder wrote them, for a front end that
    // shows the cells without reading the page's text: each cell's colour
    // (resolved, row by row), where each run's six digits RRGGBB start
    // (counted from the start of the first line), and the cells'
    // characters as the page holds them, cell k's the (k mod count)-th.
    std::vector<TColor> Cells;
    std::vector<uint32_t> RunDigits;
    std::vector<std::string> Characters;
};

// Text as the page writes it: "<", ">" and "&" as the character references
// "&lt;", "&gt;" and "&amp;", so that the browser shows the typed text and
// nothing typed acts as markup. A decimal character reference ("&#128512;")
// is kept: it is how the code page conversion writes a character the code
// page lacks. Code page 932 never uses these three bytes inside a
// two-byte character, so the bytes can be looked at one by one.
std::string PageText(std::string_view cp932);

// What the cells hold, as the page's code page 932 bytes (PageText of each
// character given): one glyph in every cell, or
// characters that follow one another cell by cell in reading order (left to
// right, row by row, going on from one row to the next), starting again
// after the last.
class TCellCharacters {
public:
    explicit TCellCharacters(const std::string& glyph) : characters_{PageText(glyph)} {}
    // At least one character; none raises an error.
    explicit TCellCharacters(std::vector<std::string> characters);

    size_t Count() const { return characters_.size(); }
    const std::string& operator[](size_t k) const { return characters_[k]; }
    // The character of the cell in row i, column j of a page n cells a side.
    const std::string& Cell(int32_t i, int32_t j, int32_t n) const
    {
        return characters_[(size_t(i) * size_t(n) + size_t(j)) % characters_.size()];
    }

private:
    std::vector<std::string> characters_;
};

// The colour of picture pixel (x, y), or the invalid colour off the picture.
using TReadPixel = std::function<TColor(int32_t x, int32_t y)>;
// Called with the index of each finished row, 0 to N - 1.
using TRowDone = std::function<void(int32_t row)>;

// The header line that makes the cells square: browsers otherwise draw the
// page about a quarter taller than the frame. It gives the block around the
// cells the glyphs' own size (FONT SIZE="1" is x-small) and a line height of
// one em, so no line is taller than a glyph, and a full-width Japanese font
// (Windows, macOS, the common Linux ones), whose glyphs are one em wide.
// The last resort is sans-serif: Chromium draws monospace narrower still.
// scripts/measure-cells.sh measures it in browsers.
inline constexpr std::string_view kSquareCellsStyle =
    "<STYLE>center{font:x-small/1 \"MS Gothic\",\"Hiragino Kaku Gothic ProN\",IPAGothic,\"Noto Sans CJK JP\","
    "\"VL Gothic\",sans-serif}</STYLE>\r\n";

// The header line of a page whose cells have backgrounds of their own: each
// run of cells of one ink and one background is an inline block, whose
// box is as tall as the line's (it holds one line of the same font), so
// that the backgrounds of one line meet those of the next with no gap, and
// those of one run the next's, having no space between them.
inline constexpr std::string_view kCellBackgroundStyle =
    "<STYLE>font[style]{display:inline-block;vertical-align:top}</STYLE>\r\n";
// A run's tags in such a page: the opening with the two colours, and the
// closing. Every row closes its runs and opens its own.
inline constexpr std::string_view kPairRunOpen = "<font color=\"#RRGGBB\" style=\"background:#RRGGBB\">";
inline constexpr std::string_view kPairRunClose = "</font>";

// The page of cells with backgrounds of their own: cell k (row by row) in
// inks[k] on backgrounds[k], with the character characters.Cell gives it.
// A run goes on while both colours stay the same, within a row.
TTextArtPage BuildCellBackgroundPage(const std::vector<TColor>& inks, const std::vector<TColor>& backgrounds,
                                     const TCellCharacters& characters, int32_t n, const std::string& title,
                                     TColor background, bool squareCells);

// Glyph and title are bytes in code page 932, written as PageText. N outside
// 1..99 raises an error. With squareCells the header also carries
// kSquareCellsStyle; nothing else of the page changes.
TTextArtPage BuildTextArtPage(const TReadPixel& readPixel, int32_t x0, int32_t y0, int32_t n,
                              const std::string& glyph, const std::string& title, TColor background,
                              const TRowDone& onRowDone = {}, bool squareCells = false);
// The same with the cells' characters in the glyph's place. The runs are
// the colours' alone: a run goes on across cells of different characters.
TTextArtPage BuildTextArtPage(const TReadPixel& readPixel, int32_t x0, int32_t y0, int32_t n,
                              const TCellCharacters& characters, const std::string& title, TColor background,
                              const TRowDone& onRowDone = {}, bool squareCells = false);

// "RRGGBB" of the resolved colour, upper-case hexadecimal.
std::string ColorText(TColor color);
