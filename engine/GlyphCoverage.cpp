/*
 * Gives the share of a cell that a glyph's ink covers. GlyphCoverage tries the measured table
 * first and turns to the installed ink source only for characters the table lacks, keeping each
 * drawn ink in a map shared by all threads. TextCoverage sums these shares over a string, while
 * IsMeasured tells beforehand whether the source would be needed at all.
 */
#include "engine/GlyphCoverage.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

#include "engine/internal/MeasuredCoverage.h"
#include "engine/Exceptions.h"
#include "engine/UnicodeText.h"
#include "engine/Utf8.h"

namespace {

// A full-width glyph of the page's 10 px font takes 10 px a cell; the
// plain page's line box is 11 px high, the square cell one em.
constexpr double kGlyphCellWidth = 10;
constexpr double kPlainLineHeight = 11;
constexpr double kSquareCell = 10;

std::atomic<TGlyphInk> inkSource{nullptr};

}  // namespace

std::string CodePointName(char32_t ch)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", unsigned(ch));
    return name;
}

std::optional<double> MeasuredCoverage(char32_t ch, TCellShape shape)
{
    for (const TMeasuredCoverage& m : kMeasuredCoverage)
        if (m.Char == ch)
            return shape == TCellShape::Square ? (m.SquareChromium + m.SquareFirefox) / 2
                                               : (m.PlainChromium + m.PlainFirefox) / 2;
    return std::nullopt;
}

std::string UnknownInkMessage(char32_t ch)
{
    std::string shown;
    AppendUtf8(shown, ch);
    return "見た目の色: 「" + shown + "」(" + CodePointName(ch) +
           ") は字形の濃さが分からないため使えません (使える文字: コードページ 932 の文字)";
}

void SetGlyphInkSource(TGlyphInk source)
{
    inkSource = source;
}

bool HasGlyphInkSource()
{
    return inkSource.load() != nullptr;
}

double GlyphCoverage(char32_t ch, TCellShape shape)
{
    if (const auto measured = MeasuredCoverage(ch, shape))
        return *measured;
    // The outline's ink is the same for both cells; it is drawn once.
    static std::mutex mutex;
    // Holds ink in square pixels, not coverage, so one entry serves both shapes. Entries are kept
    // even if another source is installed later.
    static std::map<char32_t, double> inks;
    double ink = 0;
    {
        // Held while the source draws, so two threads cannot draw the same glyph twice; the source
        // must therefore not call back into GlyphCoverage for an unmeasured character.
        const std::lock_guard lock(mutex);
        auto at = inks.find(ch);
        if (at == inks.end()) {
            // Throwing here adds no entry, so the same character can succeed once a source is set.
            const TGlyphInk source = inkSource.load();
            if (!source)
                throw Exception("見た目の色: the glyph of " + CodePointName(ch) +
                                " is not measured, and its outline needs the window library");
            at = inks.emplace(ch, source(ch)).first;
        }
        ink = at->second;
    }
    // An ink of 55 gives 55 / 100 = 0.55 in the square cell and 55 / 110 = 0.5 in the plain one.
    const double area = kGlyphCellWidth * (shape == TCellShape::Square ? kSquareCell : kPlainLineHeight);
    return std::clamp(ink / area, 0.0, 1.0);
}

double TextCoverage(const std::string& utf8, TCellShape shape)
{
    double coverage = 0;
    for (const char32_t ch : Utf8ToUtf32(utf8))
        coverage += GlyphCoverage(ch, shape);
    return std::min(coverage, 1.0);
}

bool IsMeasured(const std::string& utf8)
{
    const std::u32string characters = Utf8ToUtf32(utf8);
    // A table row holds both shapes' values, so asking for Square answers for Plain too. Empty
    // text gives true.
    return std::all_of(characters.begin(), characters.end(),
                       [](char32_t ch) { return MeasuredCoverage(ch, TCellShape::Square).has_value(); });
}
