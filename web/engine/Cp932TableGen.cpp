// Writes the code page 932 tables of the web build from the desktop's own
// conversion (platform/Cp932Text.cpp, glibc's iconv): every code point the
// code page holds with its bytes, and every byte sequence with the code
// point it reads as. The web build's C library has no code page 932; with
// these tables its pages carry the desktop's bytes exactly.
#include <cstdio>
#include <string>

#include "platform/Cp932Text.h"

namespace {

std::string Utf8Of(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | c >> 6);
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | c >> 12);
        s += char(0x80 | (c >> 6 & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | c >> 18);
        s += char(0x80 | (c >> 12 & 0x3F));
        s += char(0x80 | (c >> 6 & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

// The one code point a UTF-8 text holds, or -1.
long OnlyCodePoint(const std::string& s)
{
    if (s.empty())
        return -1;
    const auto b = [&](size_t i) { return (unsigned char)s[i]; };
    if (s.size() == 1 && b(0) < 0x80)
        return b(0);
    if (s.size() == 2 && (b(0) & 0xE0) == 0xC0)
        return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if (s.size() == 3 && (b(0) & 0xF0) == 0xE0)
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    if (s.size() == 4 && (b(0) & 0xF8) == 0xF0)
        return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    return -1;
}

}  // namespace

int main()
{
    std::puts("// Made by web/engine/Cp932TableGen.cpp from glibc's iconv; not edited by hand.");
    // Unicode to code page 932, in code point order: {code point, bytes}.
    // Bytes of one byte are below 0x100.
    std::puts("static constexpr TCp932Entry kToCp932[] = {");
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        const std::string bytes = Utf8ToCp932(Utf8Of(c));
        if (bytes.size() > 2 || (bytes.size() > 1 && bytes[0] == '&' && bytes[1] == '#'))
            continue;
        if (bytes.empty())
            continue;
        const unsigned value = bytes.size() == 1 ? (unsigned char)bytes[0]
                                                 : (unsigned char)bytes[0] << 8 | (unsigned char)bytes[1];
        std::printf("{0x%X,0x%X},\n", unsigned(c), value);
    }
    std::puts("};");
    // Code page 932 to Unicode: every single byte and every pair that reads
    // as one code point: {bytes, code point}, in byte order.
    std::puts("static constexpr TCp932Entry kFromCp932[] = {");
    for (unsigned v = 0; v < 0x10000; ++v) {
        std::string bytes;
        if (v < 0x100)
            bytes = std::string(1, char(v));
        else if ((v >> 8) < 0x80)
            continue;
        else
            bytes = {char(v >> 8), char(v & 0xFF)};
        const std::string utf8 = Cp932ToUtf8(bytes);
        const long c = OnlyCodePoint(utf8);
        if (c < 0 || (c == 0xFFFD && utf8 == "\xEF\xBF\xBD" && v != 0xFFFD))
            continue;
        std::printf("{0x%X,0x%lX},\n", v, c);
    }
    std::puts("};");
}
