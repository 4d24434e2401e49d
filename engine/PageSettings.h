// A page's settings, one struct for the window's save, copy and preview and
// for the command line, its defaults the window's start values; and the
// limits of the window's controls, which the command line checks its values
// against. Each is stated here once.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Color.h"

namespace PageLimits {
// N: cells per side, the frame's size in cells.
inline constexpr int32_t MinCells = 32;
inline constexpr int32_t MaxCells = 99;
// K: picture pixels per cell side. The largest is the K that 全体 gives at
// the fewest cells for the largest JPEG, 65500 pixels a side.
inline constexpr int32_t MinPixelsPerCell = 1;
inline constexpr int32_t MaxPixelsPerCell = 65500 / MinCells;
// The frame's top-left corner at start, in picture pixels.
inline constexpr int32_t StartX0 = 48;
inline constexpr int32_t StartY0 = 24;
// The phrase's characters as typed, those it drops not counted.
inline constexpr int32_t MaxPhraseCharacters = 256;
// 上限: the page's size limit, in the window's KB of 1024 bytes; 0 is none.
inline constexpr int32_t MaxLimitKB = 9999;
inline constexpr int64_t BytesPerKB = 1024;
}  // namespace PageLimits

struct TPageSettings {
    int32_t x0 = PageLimits::StartX0;  // the frame's top-left in picture pixels
    int32_t y0 = PageLimits::StartY0;
    int32_t n = PageLimits::MinCells;  // cells per side
    std::string glyph = "\x81\x9C";    // code page 932 bytes ("●")
    std::string title;                 // code page 932 bytes
    TColor background = clWhite;
    bool square = false;  // the page's style makes its cells square in browsers
    std::string phrase;  // 文字列 as typed, UTF-8: its characters take the glyph's place; empty: the glyph
    bool lookAlike = false;  // 見た目の色: cell colours that mix with the background to the picture's
    int64_t maxBytes = 0;    // 上限: the file's size limit in bytes; 0 = no limit
    // 字形を選ぶ, UTF-8 as typed: a preset's name or the candidate characters;
    // empty: every cell the glyph (or the phrase's character), as before.
    std::string glyphSet;
    bool cellBackground = false;  // マスの背景色: every cell its own background too
};

// The name the window's export gives them.
using TExportInputs = TPageSettings;
