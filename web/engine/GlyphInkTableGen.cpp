// Writes the web build's table of glyph inks: for every character code page
// 932 can write into a page, the ink of its outline in the page's font as
// the desktop measures it (app/GlyphInk.cpp, PageGlyphInk), so that the
// page's 見た目の色 takes exactly the desktop's values without Qt's font
// engine. Each line is INK(code point, ink), the ink a hexadecimal
// floating-point literal, which reads back to the very same double.
//   korina_glyph_ink_table [characters...]
// With characters (UTF-8), only those are written, in code point order.
//   korina_glyph_ink_table --maps
// writes instead the ink maps of 字形を選ぶ (app/GlyphInk.cpp,
// PageGlyphInkMap) for the presets' characters: MAP(code point, the square
// cell's 100 values, the plain cell's 110), each value in 255ths as the
// engine keeps it (engine/GlyphShapes.h).
//   korina_glyph_ink_table --maps-script
// writes the page's glyph-maps.js, loaded only when a typed set needs it:
// the ink maps of code page 932's other full-width characters (those the
// presets lack), as one script line, var KORINA_GLYPH_MAPS = "base64", of
// records sorted by code point: the code point (2 bytes, little-endian),
// the square cell's 100 values, the plain cell's 110.
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/GlyphInk.h"
#include "engine/Cp932Text.h"
#include "engine/Exceptions.h"
#include "engine/GlyphShapes.h"
#include "engine/UnicodeText.h"
#include "engine/Utf8.h"

namespace {

// True when code page 932 writes c as its own one or two bytes (not as a
// character reference) and c can stand in a cell: no control character.
bool InCodePage(char32_t c)
{
    return c >= 0x20 && c != 0x7F && !Cp932BytesOf(c).empty();
}

// The presets' characters, sorted, each once.
std::vector<char32_t> PresetCharacters()
{
    std::vector<char32_t> characters;
    for (const TGlyphPreset& preset : GlyphPresets())
        for (const char32_t c : Utf8ToUtf32(preset.characters))
            characters.push_back(c);
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    return characters;
}

std::string Base64(const std::string& bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        for (size_t j = 0; j < 3; ++j)
            v = v << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        for (size_t j = 0; j < 4; ++j)
            out += j <= n ? kDigits[(v >> (18 - 6 * j)) & 63] : '=';
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    // As the command line draws outlines: Qt's offscreen platform, no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    if (argc == 2 && std::string(argv[1]) == "--maps-script") {
        UseOutlineCoverage();
        const std::vector<char32_t> presets = PresetCharacters();
        std::string records;
        for (char32_t c = 0; c < 0x10000; ++c) {
            // Full-width: two bytes in the code page; what is typed
            // half-width becomes full-width before it is looked up.
            if (!InCodePage(c) || Cp932BytesOf(c).size() != 2 ||
                std::binary_search(presets.begin(), presets.end(), c))
                continue;
            std::string record{char(c & 0xFF), char(c >> 8)};
            try {
                for (const TCellShape shape : {TCellShape::Square, TCellShape::Plain})
                    for (const float m : GlyphInkMap(c, shape))
                        record += char(std::lround(m * 255.0f));
            } catch (const Exception&) {
                continue;  // no font has it (the user-defined area): refused as on the desktop
            }
            records += record;
        }
        std::printf(
            "// Made by web/engine/GlyphInkTableGen.cpp --maps-script from the desktop's glyph outlines; not "
            "edited by hand.\nvar KORINA_GLYPH_MAPS = \"%s\";\n",
            Base64(records).c_str());
        return std::ferror(stdout) ? 1 : 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--maps") {
        UseOutlineCoverage();
        const std::vector<char32_t> characters = PresetCharacters();
        std::puts(
            "// Made by web/engine/GlyphInkTableGen.cpp --maps from the desktop's glyph outlines; not edited "
            "by hand.");
        for (const char32_t c : characters) {
            std::printf("MAP(0x%X", unsigned(c));
            for (const TCellShape shape : {TCellShape::Square, TCellShape::Plain})
                for (const float m : GlyphInkMap(c, shape))
                    std::printf(",%ld", std::lround(m * 255.0f));
            std::puts(")");
        }
        return std::ferror(stdout) ? 1 : 0;
    }
    std::vector<char32_t> characters;
    if (argc > 1) {
        for (int i = 1; i < argc; ++i)
            for (const char* p = argv[i]; *p;) {
                const size_t n = Utf8SequenceLength(static_cast<unsigned char>(*p));
                characters.push_back(DecodeUtf8(p, n));
                p += n;
            }
        std::sort(characters.begin(), characters.end());
        characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    } else {
        for (char32_t c = 0; c < 0x110000; ++c)
            if (InCodePage(c))
                characters.push_back(c);
    }

    std::puts(
        "// Made by web/engine/GlyphInkTableGen.cpp from the desktop's glyph outlines; not edited by hand.");
    for (const char32_t c : characters)
        std::printf("INK(0x%X, %a)\n", unsigned(c), PageGlyphInk(c));
    return std::ferror(stdout) ? 1 : 0;
}
