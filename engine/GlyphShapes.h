// 字形を選ぶ and マスの背景色: each cell's character chosen from a set by
// the shape of the picture under the cell, and each cell's colours (its
// ink, and with cell backgrounds its own background) solved so that the
// glyph mixed with what shows around it comes closest to the picture.
// A glyph's ink map (its coverage of each pixel of the cell, as a browser
// draws the page) comes from a source that GUI code installs, as the
// coverage's does (engine/GlyphCoverage.h); the web build installs a table
// made with the desktop's source. Pure otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CellAverage.h"
#include "engine/Color.h"
#include "engine/GlyphCoverage.h"
#include "engine/PageSettings.h"

namespace GlyphSetLimits {
// The set's characters once normalised (duplicates dropped).
inline constexpr int32_t MaxCharacters = PageLimits::MaxGlyphSetCharacters;
}  // namespace GlyphSetLimits

// The pixel grid of a cell as browsers draw it at the page's 10 px font:
// 10 x 10 for the square cell, 10 x 11 for the plain page's line box.
TBlockGrid InkGridOf(TCellShape shape);

// The ink map of ch: for each pixel of a width x height cell, row by row,
// 1 - the luminance in linear light of the glyph drawn black on white, the
// glyph set on the line as a browser sets it. False when no font has a
// glyph for ch. Must be callable from any thread.
using TGlyphInkMap = bool (*)(char32_t ch, int32_t width, int32_t height, float* coverage);
void SetGlyphInkMapSource(TGlyphInkMap source);
bool HasGlyphInkMapSource();

// The ink map of ch in the cell's grid, in 255ths (as a table of bytes
// holds it), remembered per character and cell.
// Raises when no source is installed or no font has the glyph.
const std::vector<float>& GlyphInkMap(char32_t ch, TCellShape shape);

// The presets of the set, by their names (図形, 罫線, 濃淡), each a string
// of characters (UTF-8).
struct TGlyphPreset {
    std::string_view name;
    std::string_view characters;
};
std::span<const TGlyphPreset> GlyphPresets();

// The candidates of a set as typed (UTF-8): a preset's name gives its
// characters; anything else is the characters themselves, normalised as
// the phrase normalises its own (half-width forms full-width, invisible
// characters dropped), each character once, in the order typed. Empty for
// an empty set (the option is off). Raises for a set beyond
// GlyphSetLimits::MaxCharacters, or for a character of several code points
// (a character with marks, an emoji sequence), whose glyph is not one.
std::u32string GlyphSetCharacters(std::string_view typed);
// The count GlyphSetLimits::MaxCharacters limits, the one rule for the
// window, the command line and the web page alike: the set's characters
// once normalised, each counted once (a preset's name counts its
// characters). Raises nothing.
int32_t GlyphSetLength(std::string_view typed);

// What a cell becomes: the candidate chosen (its index in the set) and its
// colours, the background the page's own without cell backgrounds.
struct TShapeChoice {
    uint32_t index = 0;
    TColor ink = clBlack;
    TColor background = clWhite;
};

// The choice among candidates for a cell's block (linear red, green, blue
// per pixel of the grid, row by row, 0..1): the candidate whose ink, in
// its best colour, mixed in linear light with what shows around it (the
// page's background, or with cellBackground the best background for it)
// comes closest to the block, least squares over the pixels and channels.
// The colours are solved in closed form and clamped to 0..1; ties go to
// the first candidate. Raises (GlyphInkMap) for a candidate without a map.
class TShapeChooser {
public:
    TShapeChooser(const std::u32string& candidates, TCellShape shape, TColor pageBackground,
                  bool cellBackground);

    TBlockGrid Grid() const { return grid_; }
    size_t Count() const { return candidates_.size(); }
    TShapeChoice Choose(const float* block) const;
    // The same among the candidates [first, first + count) only.
    TShapeChoice Choose(const float* block, size_t first, size_t count) const;

private:
    struct TCandidate {
        size_t map;       // its first value in maps_
        double m2, x, q;  // sum of m^2, of m (1 - m), of (1 - m)^2
        // Their inverses for the solves, 0 where they vanish: a glyph of no
        // ink, one of a single coverage everywhere (no pair of colours).
        double invM2, invQ, invDet;
    };

    TBlockGrid grid_;
    size_t padded_;            // the grid's pixels, rounded up to whole lanes
    std::vector<float> maps_;  // the candidates' maps, each padded with no ink
    bool cellBackground_;
    double surround_[3];
    std::vector<TCandidate> candidates_;
};

// "字形を選ぶ: 文字列があるときは使えません (文字列の文字がマスの文字になります)"
std::string GlyphSetWithPhraseMessage();
