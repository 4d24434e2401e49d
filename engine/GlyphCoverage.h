// How much of its cell a character's glyph covers with ink as browsers draw
// the page, 0 to 1: measured in Chromium and Firefox for the characters of
// engine/internal/MeasuredCoverage.h, taken from the glyph's outline in the page's
// font for any other, through a source that GUI code installs (the outline
// needs Qt's font engine, which the Qt Core only targets do not have).
#pragma once

#include <optional>
#include <string>

// The two cells a page can have: the plain page's (the browser's line box,
// about 8.7 x 11 px in Chromium, 10 x 11 in Firefox) and the square one of
// the square-cells line (10 x 10 px).
enum class TCellShape { Plain, Square };

// "U+" and the code point in upper-case hex, at least four digits: how a
// character without a known ink is named.
std::string CodePointName(char32_t ch);

// Why 見た目の色 cannot take ch: its glyph's ink is not known (a character
// code page 932 lacks, for which the page holds a character reference).
std::string UnknownInkMessage(char32_t ch);

// The browsers' coverage of ch's glyph: the mean of Chromium's and
// Firefox's, for that cell. Nothing for a character the table lacks.
std::optional<double> MeasuredCoverage(char32_t ch, TCellShape shape);

// The ink of ch's glyph drawn black on white at the page's font size (10
// px), in square pixels: the sum over its pixels of 1 - luminance in linear
// light. Must be callable from any thread.
using TGlyphInk = double (*)(char32_t ch);
void SetGlyphInkSource(TGlyphInk source);
bool HasGlyphInkSource();

// The coverage of ch: the measured one, else the outline's ink over the
// cell's area (a full-width glyph's cell: 10 x 10 square, 10 x 11 plain),
// at most 1. Remembered per character. Raises when ch is not measured and
// no ink source is installed.
double GlyphCoverage(char32_t ch, TCellShape shape);

// The coverage of a cell's text (the glyph, or a phrase's character): the
// sum of its characters', at most 1; 0 for no text. The text is UTF-8.
double TextCoverage(const std::string& utf8, TCellShape shape);

// True when every character of the text is in the measured table, so that
// no outline (and no GUI library) is needed for it.
bool IsMeasured(const std::string& utf8);
