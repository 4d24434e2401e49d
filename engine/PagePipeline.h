// The page of a picture's cells and the page's settings, as the export, the
// preview, the command line and the web page's engine all make it: the
// phrase's characters or the glyph, look-alike colours, the size limit.
// Without Qt.
#pragma once

#include <cstdint>
#include <string>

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

// The page of the inputs, as the export writes it: the glyph in every cell,
// or the phrase's characters. Raises for a phrase beyond its limit before
// any pixel is read. Under a size limit (maxBytes) that no page can meet it
// raises an Exception saying so; `limitReport`, when given, then receives
// what the page holds.
TTextArtPage BuildExportPage(const TExportInputs& inputs, const TReadPixel& readPixel,
                             const TRowDone& onRowDone = {}, TLimitReport* limitReport = nullptr);
// The same from the cells' colours as PageCellColours gives them.
TTextArtPage BuildPageOfCellColours(const TExportInputs& inputs, const TReadPixel& colours,
                                    const TRowDone& onRowDone = {}, TLimitReport* limitReport = nullptr);
