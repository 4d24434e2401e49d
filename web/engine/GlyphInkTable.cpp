#include "web/engine/GlyphInkTable.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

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

// glyph-maps.js's records, once the page has handed them over: the code
// point (2 bytes, little-endian), then the values as in kMaps.
constexpr size_t kRecordBytes = 2 + kSquarePixels + kPlainPixels;
std::vector<uint8_t> moreMaps;

char16_t RecordCode(size_t i)
{
    return char16_t(moreMaps[i * kRecordBytes] | moreMaps[i * kRecordBytes + 1] << 8);
}

// The values of ch's record in moreMaps, null when it has none.
const uint8_t* MoreMapOf(char32_t ch)
{
    size_t low = 0, high = moreMaps.size() / kRecordBytes;
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (RecordCode(mid) < ch)
            low = mid + 1;
        else
            high = mid;
    }
    if (low * kRecordBytes >= moreMaps.size() || RecordCode(low) != ch)
        return nullptr;
    return moreMaps.data() + low * kRecordBytes + 2;
}

}  // namespace

bool SetMoreGlyphInkMaps(const uint8_t* data, size_t size)
{
    if (size % kRecordBytes != 0)
        return false;
    std::vector<uint8_t> records(data, data + size);
    moreMaps.swap(records);
    for (size_t i = 1; i < size / kRecordBytes; ++i)
        if (RecordCode(i - 1) >= RecordCode(i)) {
            moreMaps.clear();
            return false;
        }
    return true;
}

bool WebGlyphInkMap(char32_t ch, int32_t width, int32_t height, float* coverage)
{
    const TMapRow* at = std::lower_bound(std::begin(kMaps), std::end(kMaps), ch,
                                         [](const TMapRow& row, char32_t c) { return row.code < c; });
    const uint8_t* found = at != std::end(kMaps) && at->code == ch ? at->values : MoreMapOf(ch);
    if (!found) {
        std::string shown;
        AppendUtf8(shown, ch);
        // With glyph-maps.js's records every full-width character of the
        // code page is there that some font draws.
        if (!moreMaps.empty())
            throw Exception("字形を選ぶ: 「" + shown + "」(" + CodePointName(ch) +
                            ") はどのフォントにも字形がありません");
        throw Exception("字形を選ぶ: 「" + shown + "」(" + CodePointName(ch) +
                        ") の字形の形はこのページにはありません (使える文字: 図形・罫線・濃淡の文字)");
    }
    const size_t pixels = size_t(width) * size_t(height);
    const uint8_t* values = pixels == kSquarePixels ? found : found + kSquarePixels;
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
