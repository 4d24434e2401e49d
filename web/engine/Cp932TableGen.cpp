// Writes the code page 932 tables of the web build from the desktop's own
// conversion (engine/Cp932Text.cpp, glibc's iconv): every code point the
// code page holds with its bytes, and every byte sequence with the code
// point it reads as. The web build's C library has no code page 932; with
// these tables its pages carry the desktop's bytes exactly.
#include <cstdio>
#include <string>

#include "engine/Cp932Text.h"
#include "engine/Utf8.h"

namespace {

// The one code point a UTF-8 text holds, or -1.
long OnlyCodePoint(const std::string& s)
{
    if (s.empty() || Utf8SequenceLength(static_cast<unsigned char>(s[0])) != s.size())
        return -1;
    if (s.size() == 1 && static_cast<unsigned char>(s[0]) >= 0x80)
        return -1;
    return long(DecodeUtf8(s.data(), s.size()));
}

}  // namespace

int main()
{
    std::puts("// Made by web/engine/Cp932TableGen.cpp from glibc's iconv; not edited by hand.");
    // Unicode to code page 932, in code point order: {code point, bytes}.
    // Bytes of one byte are below 0x100.
    std::puts("static constexpr TCp932Entry kToCp932[] = {");
    for (char32_t c = 0; c < 0x110000; ++c) {
        const std::string bytes = Cp932BytesOf(c);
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
