// Builds the text-art page: every pixel under the frame becomes one glyph in
// that pixel's colour. Pure: reads pixels only through the given operation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Color.h"

struct TTextArtPage {
    static constexpr int MaxPageLines = 100;
    std::string Header;
    std::vector<std::string> Lines;  // N row lines, then the closing line
    std::string Footer;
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

// Glyph and title are bytes in code page 932, copied unchanged. N outside
// 1..99 raises an error. With squareCells the header also carries
// kSquareCellsStyle; nothing else of the page changes.
TTextArtPage BuildTextArtPage(const TReadPixel& readPixel, int32_t x0, int32_t y0, int32_t n,
                              const std::string& glyph, const std::string& title, TColor background,
                              const TRowDone& onRowDone = {}, bool squareCells = false);

// "RRGGBB" of the resolved colour, upper-case hexadecimal.
std::string ColorText(TColor color);
