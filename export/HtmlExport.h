// The export command: build the page while the progress bar follows the
// rows, then ask for a file name and write the page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "export/PageFile.h"
#include "engine/PagePipeline.h"
#include "platform/Dialog.h"

class TProgressBar;

// The save dialog as the export sees it.
using ISaveDialog = IFileNameDialog;

// The save of the window's buttons: build(onRowDone) makes the whole page
// while the bar follows its rows, then the name is asked for and the page
// written. A page that is refused leaves the bar empty. True when the page
// was written; false when the dialog was cancelled.
bool SaveBuiltPage(int32_t rows, TProgressBar& progressBar, ISaveDialog& saveDialog,
                   const std::function<TTextArtPage(const TRowDone&)>& build);

// True when the page was written; false when the dialog was cancelled.
// The cells' blocks, for a page that chooses its glyphs by them, come from
// readBlock.
bool ExportHtmlPage(const TExportInputs& inputs, const TReadPixel& readPixel, TProgressBar& progressBar,
                    ISaveDialog& saveDialog, const TReadBlock& readBlock = {});
