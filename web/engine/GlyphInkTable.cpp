#include "web/engine/GlyphInkTable.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "engine/GlyphCoverage.h"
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

}  // namespace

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
