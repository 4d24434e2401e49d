// 見た目の色: cell colours that look like the picture. Seen from a normal
// distance a cell mixes its glyph's ink with the background showing around
// it, in linear light: ink * c + background * (1 - c), c the glyph's
// coverage of the cell. The look-alike colour is the ink that makes that
// mix the block's colour. Pure.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/TextArtPage.h"
#include "engine/Color.h"

// The ink, in 8-bit sRGB, that with coverage c (0..1) on the background
// mixes to the block's colour: (block - background * (1 - c)) / c per
// channel in linear light. Where that leaves 0..1 in some channel, the ink
// whose mix is the reachable colour nearest to the block in CIEDE2000 (the
// reachable mixes are the box background * (1 - c) + [0, c] per channel),
// interpolated between the searched inks of blocks 17 sRGB steps apart,
// each searched once per background and coverage on a thread (fast enough
// for a preview during a drag). A coverage of about nothing leaves the
// block's colour. Colours are resolved first.
TColor LookAlikeColour(TColor block, TColor background, double coverage);

// The same searched for this block itself, without the grid: slow, the
// measure of the grid's interpolation.
TColor SearchedLookAlikeColour(TColor block, TColor background, double coverage);

// The coverage of cell (column, row) of the frame, 0-based: its glyph's, or
// the phrase's character's there.
using TCellCoverage = std::function<double(int32_t column, int32_t row)>;

// The look-alike stage of a page: reads the cells' colours through `cells`
// (asked for (x0 + column, y0 + row), as the page builder asks) and gives
// their look-alike colours on the background.
TReadPixel LookAlikeCells(TReadPixel cells, int32_t x0, int32_t y0, TColor background,
                          TCellCoverage coverage);

// The grid of inks behind LookAlikeColour: blocks kInkGridStep sRGB steps
// apart, kInkGridLevels a channel, red slowest; each node three floats, the
// ink in linear light.
inline constexpr int kInkGridStep = 17;
inline constexpr int kInkGridLevels = 255 / kInkGridStep + 1;

// The coverage as LookAlikeColour takes it: in steps of 1/65535.
uint32_t CoverageSteps(double coverage);

// Every node of the grid of a background and coverage (in steps), searched
// now: slow (tens of milliseconds), what the grid holds once whole.
std::vector<float> SearchedInkNodes(TColor background, uint32_t steps);

// A grid searched when the program was built: the common cases cost a page
// nothing. Nodes as SearchedInkNodes gives them.
struct TPreparedInkGrid {
    uint32_t background;  // TColor::Value(), resolved
    uint32_t steps;
    const float* nodes;
};

// The prepared grid of a resolved background and coverage, or nothing.
const float* PreparedInkNodes(TColor background, uint32_t steps);
