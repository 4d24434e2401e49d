// The export command: build the page while the progress bar follows the
// rows, then ask for a file name and write the page.
#pragma once

#include <cstdint>
#include <string>

#include "export/PageFile.h"
#include "export/PageSettings.h"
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

// The page of the inputs, as the export writes it.
TTextArtPage BuildExportPage(const TExportInputs& inputs, const TReadPixel& readPixel,
                             const TRowDone& onRowDone = {});

// True when the page was written; false when the dialog was cancelled.
bool ExportHtmlPage(const TExportInputs& inputs, const TReadPixel& readPixel, TProgressBar& progressBar,
                    ISaveDialog& saveDialog);
