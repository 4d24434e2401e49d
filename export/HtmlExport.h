// The export command: build the page while the progress bar follows the
// rows, then ask for a file name and write the page.
#pragma once

#include <cstdint>
#include <string>

#include "export/PageFile.h"
#include "engine/PagePipeline.h"
#include "platform/Dialog.h"

class TProgressBar;

// The save dialog as the export sees it.
using ISaveDialog = IFileNameDialog;

// True when the page was written; false when the dialog was cancelled.
// The cells' blocks, for a page that chooses its glyphs by them, come from
// readBlock.
bool ExportHtmlPage(const TExportInputs& inputs, const TReadPixel& readPixel, TProgressBar& progressBar,
                    ISaveDialog& saveDialog, const TReadBlock& readBlock = {});
