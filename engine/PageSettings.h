// A page's settings: one struct for the window's save, copy and preview, for
// the command line and for the web page, its defaults the window's start
// values; the limits of the window's controls; and the one description of
// each setting (PageOptionTable), which the command line's options and
// --help, the web page's settings and its controls' limits, and the window's
// controls are all made from (engine/PageOptions.h reads it). A new setting
// is its member here and its row in the table.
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
// The glyph box holds one full-width character: two bytes of code page 932.
inline constexpr int32_t MaxGlyphBytes = 2;
// The phrase's characters as typed, those it drops not counted.
inline constexpr int32_t MaxPhraseCharacters = 256;
// 字形を選ぶ: the set's characters, once normalised.
inline constexpr int32_t MaxGlyphSetCharacters = 256;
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
    // Picture pixels per cell side (last, so that the struct's older
    // positional initialisers keep their meaning).
    int32_t k = PageLimits::MinPixelsPerCell;
    // 字形を選ぶ, UTF-8 as typed: a preset's name or the candidate characters;
    // empty: every cell the glyph (or the phrase's character), as before.
    std::string glyphSet;
    bool cellBackground = false;  // マスの背景色: every cell its own background too
    // アニメーション: an animated GIF's or WebP's page plays all its frames.
    bool animate = false;
    // The frame of an animated picture whose page is made, 1 the first (the
    // page as without it).
    int32_t frame = 1;
};

namespace PageLimits {
// The frames of an animated picture's page (AnimationLimits::MaxFrames).
inline constexpr int32_t MaxFrames = 1000;
}  // namespace PageLimits

// The name the window's export gives them.
using TExportInputs = TPageSettings;

// How a setting's value is typed, and so read and checked
// (engine/PageOptions.cpp reads each form).
enum class TOptionForm {
    Whole,   // a whole decimal number from least to most: "64", "+5", "-3"
    Point,   // two whole numbers "X,Y" (the frame's corner: members `whole` and `second`)
    Bytes,   // digits only, from least to most (a limit has no sign)
    Colour,  // #RRGGBB
    Flag,    // on or off: an option without a value; "0" or "1" in the web page's settings
    Cp932,   // text kept as code page 932 bytes, at most `most` of them (0: no limit)
    Phrase,  // text kept as typed (UTF-8), at most `most` of the phrase's characters
};

// One setting of a page, described once. The texts of `help` and `bad` may
// hold {least}, {most}, {start} (the start value as typed), {most/unit}
// (the most in the controls' unit), {value} (the value given, quoted) and
// {count} (the phrase's characters); engine/PageOptions.h expands them.
struct TPageOption {
    const char* key;        // its name in the web page's settings and in its table of limits
    const char* longName;   // the command line's option: --longName
    char shortName;         // and -shortName; 0 for none
    const char* valueName;  // the value's name in --help; empty for a flag
    const char* control;  // the window's and the web page's control (object name and element id); empty: none
    const char* caption;  // that control's caption, as the window shows it
    TOptionForm form;
    int64_t least = 0;  // a number's range; for text the most bytes or characters (0: no limit)
    int64_t most = 0;
    int64_t unit = 1;  // the controls show a number in this unit (1024: KB)
    const char* help;  // --help's text
    const char* bad;   // the usage error after "--longName: "
    // Where the value goes: the member of its form.
    int32_t TPageSettings::*whole = nullptr;   // Whole, and Point's X
    int32_t TPageSettings::*second = nullptr;  // Point's Y
    int64_t TPageSettings::*bytes = nullptr;
    TColor TPageSettings::*colour = nullptr;
    bool TPageSettings::*flag = nullptr;
    std::string TPageSettings::*text = nullptr;  // Cp932 and Phrase
};

// Every setting of a page, in the order of --help and of the web page's
// settings.
inline constexpr TPageOption PageOptionTable[] = {
    {.key = "n",
     .longName = "cells",
     .shortName = 'n',
     .valueName = "N",
     .control = "SpinEdit1",
     .caption = "マスの数",
     .form = TOptionForm::Whole,
     .least = PageLimits::MinCells,
     .most = PageLimits::MaxCells,
     .help = "Cells per side, {least} to {most}. Default: {start}.",
     .bad = "not a whole number from {least} to {most}: {value}",
     .whole = &TPageSettings::n},
    {.key = "at",
     .longName = "at",
     .shortName = 0,
     .valueName = "X,Y",
     .control = "",
     .caption = "",
     .form = TOptionForm::Point,
     .least = INT32_MIN,
     .most = INT32_MAX,
     .help = "The frame's top-left corner in picture pixels; negative values are allowed. Default: {start}.",
     .bad = "not two whole numbers X,Y: {value}",
     .whole = &TPageSettings::x0,
     .second = &TPageSettings::y0},
    {.key = "k",
     .longName = "per-cell",
     .shortName = 'k',
     .valueName = "K",
     .control = "PixelsPerCellEdit",
     .caption = "ピクセル/マス",
     .form = TOptionForm::Whole,
     .least = PageLimits::MinPixelsPerCell,
     .most = PageLimits::MaxPixelsPerCell,
     .help = "Picture pixels per cell side, {least} to {most} as in the window: each cell is the average of "
             "its K x K block, in linear light. Default: {start}.",
     .bad = "not a whole number from {least} to {most}: {value}",
     .whole = &TPageSettings::k},
    {.key = "glyph",
     .longName = "glyph",
     .shortName = 0,
     .valueName = "G",
     .control = "edit1",
     .caption = "文字(全角1文字)",
     .form = TOptionForm::Cp932,
     .most = PageLimits::MaxGlyphBytes,
     .help = "The glyph of every cell, one full-width character. Default: {start}.",
     .bad = "more than one full-width character (two bytes in code page 932): {value}",
     .text = &TPageSettings::glyph},
    {.key = "phrase",
     .longName = "phrase",
     .shortName = 0,
     .valueName = "TEXT",
     .control = "PhraseEdit",
     .caption = "文字列",
     .form = TOptionForm::Phrase,
     .most = PageLimits::MaxPhraseCharacters,
     .help = "Text whose characters take the glyph's place, one per cell, row by row, repeated to the last "
             "cell. Half-width characters become full-width; line breaks and control characters are "
             "dropped. At most {most} characters as typed, the dropped ones not counted. Default: none (the "
             "glyph).",
     .bad = "more than {most} characters ({count})",
     .text = &TPageSettings::phrase},
    {.key = "title",
     .longName = "title",
     .shortName = 0,
     .valueName = "T",
     .control = "Edit2",
     .caption = "タイトル",
     .form = TOptionForm::Cp932,
     .help = "The page title. Default: none.",
     .bad = "",
     .text = &TPageSettings::title},
    {.key = "background",
     .longName = "background",
     .shortName = 0,
     .valueName = "#RRGGBB",
     .control = "Shape2",
     .caption = "バックカラー",
     .form = TOptionForm::Colour,
     .help = "The page's background colour. Default: {start}.",
     .bad = "not a colour #RRGGBB: {value}",
     .colour = &TPageSettings::background},
    {.key = "square",
     .longName = "square",
     .shortName = 0,
     .valueName = "",
     .control = "SquareCellsBox",
     .caption = "正方形のマス",
     .form = TOptionForm::Flag,
     .help = "A style in the page that makes its cells square in browsers.",
     .bad = "",
     .flag = &TPageSettings::square},
    {.key = "lookAlike",
     .longName = "look-alike",
     .shortName = 0,
     .valueName = "",
     .control = "LookAlikeBox",
     .caption = "見た目の色",
     .form = TOptionForm::Flag,
     .help = "Cell colours chosen so that each glyph, mixed with the background around it, looks like the "
             "picture (the window's 見た目の色).",
     .bad = "",
     .flag = &TPageSettings::lookAlike},
    {.key = "maxBytes",
     .longName = "max-bytes",
     .shortName = 0,
     .valueName = "N",
     .control = "MaxBytesEdit",
     .caption = "上限 KB",
     .form = TOptionForm::Bytes,
     .least = 0,
     .most = PageLimits::MaxLimitKB * PageLimits::BytesPerKB,
     .unit = PageLimits::BytesPerKB,
     .help =
         "The page file's size limit in bytes, 0 to {most} (the window's {most/unit} KB); 0 for no limit. "
         "Neighbouring cells of close colours then share a colour run, as few as the limit needs; a "
         "picture whose page cannot fit fails. Default: {start}.",
     .bad = "not a whole number of bytes from 0 (no limit) to {most}: {value}",
     .bytes = &TPageSettings::maxBytes},
    // Kept as typed; engine/GlyphShapes.h reads the set, and the page
    // builder refuses a bad one in the window's words.
    {.key = "glyphSet",
     .longName = "glyphs",
     .shortName = 0,
     .valueName = "SET",
     .control = "GlyphSetBox",
     .caption = "字形を選ぶ",
     .form = TOptionForm::Phrase,
     .most = PageLimits::MaxGlyphSetCharacters,
     .help =
         "Each cell's character chosen from SET by the shape of the picture under it (the window's "
         "字形を選ぶ): a preset's name (図形, 罫線, 濃淡) or the characters themselves, of code page 932, "
         "at most {most}. Not with --phrase. Default: none.",
     .bad = "more than {most} characters ({count})",
     .text = &TPageSettings::glyphSet},
    {.key = "cellBackground",
     .longName = "cell-background",
     .shortName = 0,
     .valueName = "",
     .control = "CellBackgroundBox",
     .caption = "マスの背景色",
     .form = TOptionForm::Flag,
     .help = "Every cell gets a background colour of its own as well as its ink, the two that mix closest to "
             "the picture under the cell (the window's マスの背景色).",
     .bad = "",
     .flag = &TPageSettings::cellBackground},
    {.key = "animate",
     .longName = "animate",
     .shortName = 0,
     .valueName = "",
     .control = "AnimateBox",
     .caption = "アニメーション",
     .form = TOptionForm::Flag,
     .help = "An animated GIF or WebP gives one page that plays its frames, each for its own delay, looping "
             "as the file says (the window's アニメーション); a still picture's page is as without it.",
     .bad = "",
     .flag = &TPageSettings::animate},
    {.key = "frame",
     .longName = "frame",
     .shortName = 0,
     .valueName = "N",
     .control = "",
     .caption = "",
     .form = TOptionForm::Whole,
     .least = 1,
     .most = PageLimits::MaxFrames,
     .help = "The page of frame N of an animated picture, {least} (the first, as without it) to its frame "
             "count. Default: {start}.",
     .bad = "not a whole number from {least} to {most}: {value}",
     .whole = &TPageSettings::frame},
};
