// The phrase (文字列) without Qt: text the user types whose characters take
// the glyph's place, one per cell. Pure: what it makes of a text depends on
// that text alone. export/Phrase.h gives the same to the window in Qt's
// strings; the web page's engine uses this one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/PageSettings.h"
#include "engine/TextArtPage.h"

// The characters of the cells, in order, each one a cell shows as one
// full-width character:
// - half-width forms become full-width: ASCII "!" to "~" U+FF01 to U+FF5E, a
//   space U+3000, half-width katakana and their punctuation full-width
//   katakana, ¥ and ‾ (which code page 932 would write as the one-byte
//   "\" and "~") ￥ and ￣; a half-width sound mark ﾞ or ﾟ joins the kana
//   before it where Unicode has the joined kana (ｶﾞ: ガ), else it is ゛ or ゜;
// - line breaks, control characters and invisible characters (format
//   characters such as U+200B or U+FEFF standing alone) are dropped, and so
//   is a combining mark with no character before it to sit on, and a half
//   of a surrogate pair standing alone;
// - a character with its combining marks (か and U+3099, an emoji with its
//   modifiers) is one cell, composed where Unicode has one character for it.
// Empty when nothing is left. No limit is checked. `length` is the count
// that PageLimits::MaxPhraseCharacters limits: the characters as typed (ｶﾞ
// is two, an emoji of several code points as many), the dropped ones not
// counted.
struct TPhrase {
    std::vector<std::u32string> characters;
    int length = 0;
};
TPhrase NormalisedPhrase(std::u32string_view typed);

// The cells' characters of a phrase typed in UTF-8, each in UTF-8.
std::vector<std::string> PhraseCharactersOfUtf8(std::string_view utf8);

// "文字列は 256 文字までです (257 文字)".
std::string PhraseTooLongMessage(int length);

// The cells' characters as code page 932 bytes, a character the code page
// lacks as its character reference. Raises Exception with
// PhraseTooLongMessage beyond the limit.
std::vector<std::string> PhraseCellBytes(const TPhrase& phrase);

// What the page's cells hold: the phrase's characters when it has any,
// otherwise the glyph in every cell. Raises as PhraseCellBytes does.
TCellCharacters PageCellCharacters(const TPageSettings& settings);
