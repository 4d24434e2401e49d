// The export command: build the page while the progress bar follows the
// rows, then ask for a file name and write the page.
#pragma once

#include <cstdint>
#include <string>

#include "export/PageFile.h"
#include "export/PageSettings.h"
#include "export/SizeLimit.h"
#include "export/TextArtPage.h"
#include "platform/Dialog.h"

class TProgressBar;

// The save dialog as the export sees it.
using ISaveDialog = IFileNameDialog;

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

// True when the page was written; false when the dialog was cancelled.
bool ExportHtmlPage(const TExportInputs& inputs, const TReadPixel& readPixel, TProgressBar& progressBar,
                    ISaveDialog& saveDialog);
