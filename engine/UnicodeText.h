// What the phrase needs to know of Unicode, without Qt: the desktop answers
// with Qt's character data (platform/UnicodeText.cpp), the web page's engine
// with the browser's (web/engine/UnicodeTextWeb.cpp), so that the same
// phrase code runs in both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// UTF-8 as code points; an invalid sequence becomes U+FFFD.
std::u32string Utf8ToUtf32(std::string_view utf8);

// UTF-16 as code points; a half of a surrogate pair standing alone stays a
// code point of its own, for the phrase to drop.
inline std::u32string Utf16ToUtf32(std::u16string_view text)
{
    std::u32string codes;
    codes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        codes += c;
    }
    return codes;
}

// A control character, a line or paragraph separator, or a surrogate code
// point (half of a pair standing alone): nothing a page could show.
bool IsControlOrSeparator(char32_t c);

// A format character (U+200B, U+FEFF) or a combining mark.
bool IsFormatOrMark(char32_t c);

// The text in Unicode's normalisation form C.
std::u32string ComposedNfc(std::u32string_view text);

// The text cut into grapheme clusters, the characters as a reader sees them:
// a base with its marks, an emoji with its modifiers and joined parts. A
// code point is never split.
std::vector<std::u32string> GraphemeClusters(std::u32string_view text);
