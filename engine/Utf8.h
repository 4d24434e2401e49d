// UTF-8 one code point at a time, without Qt: the code page 932 conversion
// walks it, with glibc's iconv on the desktop and with tables in the web
// build, and the tables are written with it.
#pragma once

#include <cstddef>
#include <string>

// The length of the sequence a lead byte starts; 1 for a byte that starts
// none, so a walk always moves on.
inline size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// The code point of the n bytes at p (n from Utf8SequenceLength).
inline char32_t DecodeUtf8(const char* p, size_t n)
{
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = static_cast<unsigned char>(p[0]) & kLeadMask[n];
    for (size_t i = 1; i < n; ++i)
        cp = cp << 6 | (static_cast<unsigned char>(p[i]) & 0x3F);
    return cp;
}

inline void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}
