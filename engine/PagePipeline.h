// The page of a picture's cells and the page's settings, as the export, the
// preview, the command line and the web page's engine all make it: the
// phrase's characters or the glyph, look-alike colours, the size limit.
// Without Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/CellAverage.h"

#include "engine/CellAverage.h"
#include "engine/PageSettings.h"
#include "engine/SizeLimit.h"
#include "engine/TextArtPage.h"

// The frame of the settings: its corner, N and K.
inline TCellFrame FrameOfSettings(const TPageSettings& settings)
{
    return {settings.x0, settings.y0, settings.n, settings.k};
}

// The cells' colours as the page holds them, read through readPixel (as
// the page builder asks, (x0 + column, y0 + row)): the picture's, or with
// lookAlike their look-alike colours. Raises for a glyph whose coverage is
// unknown (GlyphCoverage).
TReadPixel PageCellColours(const TExportInputs& inputs, const TReadPixel& readPixel);

// True when the cells' characters are chosen by shape (a glyph set) or the
// cells have backgrounds of their own: the page is then made of the cells
// that ShapeCells gives, and 見た目の色 has no part in it (the colours
// solve the mix themselves).
bool ChoosesShapes(const TExportInputs& inputs);

// The grid a page's cell blocks are seen at: its cell's (InkGridOf).
TBlockGrid PageBlockGrid(const TExportInputs& inputs);

// The cells of such a page, row by row: each one's character (code page 932
// bytes as the page holds them), ink and background (the page's own without
// cell backgrounds).
struct TShapeCells {
    std::vector<std::string> characters;
    std::vector<TColor> inks;
    std::vector<TColor> backgrounds;
};

// The cells chosen from the blocks readBlock gives (in the grid of the
// page's cell, InkGridOf), asked for as the page builder asks for cells;
// without it each block is the flat colour readPixel gives. Raises for a
// glyph set with a phrase, for a bad set, and for a character whose glyph
// has no ink map (one code page 932 lacks, one no font has).
TShapeCells ShapeCells(const TExportInputs& inputs, const TReadPixel& readPixel,
                       const TReadBlock& readBlock = {}, const TRowDone& onRowDone = {});

// The page of such cells, under the inputs' size limit as BuildExportPage.
TTextArtPage BuildPageOfShapeCells(const TExportInputs& inputs, const TShapeCells& cells,
                                   TLimitReport* limitReport = nullptr);

// The page of the inputs, as the export writes it: the glyph in every cell,
// or the phrase's characters. Raises for a phrase beyond its limit before
// any pixel is read. Under a size limit (maxBytes) that no page can meet it
// raises an Exception saying so; `limitReport`, when given, then receives
// what the page holds.
// With ChoosesShapes, the cells' blocks come from readBlock (flat without).
TTextArtPage BuildExportPage(const TExportInputs& inputs, const TReadPixel& readPixel,
                             const TRowDone& onRowDone = {}, TLimitReport* limitReport = nullptr,
                             const TReadBlock& readBlock = {});
// The same from the cells' colours as PageCellColours gives them; with
// cellCharacters, those in the cells (one for each cell, or going round).
TTextArtPage BuildPageOfCellColours(const TExportInputs& inputs, const TReadPixel& colours,
                                    const TRowDone& onRowDone = {}, TLimitReport* limitReport = nullptr,
                                    const TCellCharacters* cellCharacters = nullptr);
