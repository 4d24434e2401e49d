#include "web/engine/GlyphInkTable.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "engine/GlyphCoverage.h"
#include "engine/GlyphShapes.h"
#include "engine/Exceptions.h"
#include "engine/Utf8.h"

namespace {

// GlyphInkTable.inc: INK(code point, ink) in code point order. Code page
// 932's characters are all in the basic plane, so two bytes hold each code
// point (one beyond would not compile: a narrowing in the braces).
#define INK(code, ink) code,
constexpr char16_t kInkCodes[] = {
#include "GlyphInkTable.inc"
};
#undef INK
#define INK(code, ink) ink,
constexpr double kInks[] = {
#include "GlyphInkTable.inc"
};
#undef INK
static_assert(std::size(kInkCodes) == std::size(kInks));

// GlyphInkMapTable.inc: MAP(code point, 100 + 110 values in 255ths) in code
// point order: the square cell's map, then the plain cell's.
constexpr size_t kSquarePixels = 100;
constexpr size_t kPlainPixels = 110;
struct TMapRow {
    char16_t code;
    uint8_t values[kSquarePixels + kPlainPixels];
};
#define MAP(code, ...) {code, {__VA_ARGS__}},
constexpr TMapRow kMaps[] = {
#include "GlyphInkMapTable.inc"
};
#undef MAP

}  // namespace

bool WebGlyphInkMap(char32_t ch, int32_t width, int32_t height, float* coverage)
{
    const TMapRow* at = std::lower_bound(std::begin(kMaps), std::end(kMaps), ch,
                                         [](const TMapRow& row, char32_t c) { return row.code < c; });
    if (at == std::end(kMaps) || at->code != ch) {
        std::string shown;
        AppendUtf8(shown, ch);
        throw Exception("字形を選ぶ: 「" + shown + "」(" + CodePointName(ch) +
                        ") の字形の形はこのページにはありません (使える文字: 図形・罫線・濃淡の文字)");
    }
    const size_t pixels = size_t(width) * size_t(height);
    const uint8_t* values = pixels == kSquarePixels ? at->values : at->values + kSquarePixels;
    if (width != 10 || (pixels != kSquarePixels && pixels != kPlainPixels))
        throw Exception("字形を選ぶ: the table has no map of " + std::to_string(width) + " x " +
                        std::to_string(height));
    for (size_t p = 0; p < pixels; ++p)
        coverage[p] = float(values[p]) / 255.0f;
    return true;
}

double WebGlyphInk(char32_t ch)
{
    const char16_t* at = std::lower_bound(std::begin(kInkCodes), std::end(kInkCodes), ch,
                                          [](char16_t code, char32_t c) { return code < c; });
    if (at == std::end(kInkCodes) || *at != ch)
        throw Exception(UnknownInkMessage(ch));
    return kInks[at - std::begin(kInkCodes)];
}

void InstallWebGlyphInk()
{
    SetGlyphInkSource(&WebGlyphInk);
    SetGlyphInkMapSource(&WebGlyphInkMap);
}

// For the page's tests: the coverage 見た目の色 takes for ch in a square
// (square != 0) or plain cell, through the installed source; -1 when it
// raises, with the reason in KorinaGlyphInkFailure().
namespace {
std::string failure;
}

extern "C" EMSCRIPTEN_KEEPALIVE double KorinaGlyphCoverage(uint32_t ch, int square)
{
    failure.clear();
    try {
        return GlyphCoverage(char32_t(ch), square ? TCellShape::Square : TCellShape::Plain);
    } catch (const Exception& e) {
        failure = e.Message();
        return -1;
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* KorinaGlyphInkFailure()
{
    return failure.c_str();
}
