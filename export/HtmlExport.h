// The export command: build the page while the progress bar follows the
// rows, then ask for a file name and write the page.
#pragma once

#include <cstdint>
#include <string>

#include "export/TextArtPage.h"
#include "platform/Dialog.h"

class TProgressBar;

// The save dialog as the export sees it.
using ISaveDialog = IFileNameDialog;

struct TExportInputs {
    int32_t x0 = 0;  // frame origin in picture coordinates
    int32_t y0 = 0;
    int32_t n = 32;     // cell count
    std::string glyph;  // code page 932 bytes
    std::string title;  // code page 932 bytes
    TColor background = clWhite;
    bool squareCells = false;  // the header makes the cells square in browsers
};

// The page of the inputs, as the export writes it.
TTextArtPage BuildExportPage(const TExportInputs& inputs, const TReadPixel& readPixel,
                             const TRowDone& onRowDone = {});

// True when the page was written; false when the dialog was cancelled.
bool ExportHtmlPage(const TExportInputs& inputs, const TReadPixel& readPixel, TProgressBar& progressBar,
                    ISaveDialog& saveDialog);

// Writes header, lines and footer to the file (name in UTF-8), replacing it
// atomically; in a folder that refuses new files, an existing writable file
// is written in place (WritePageInPlace, export/PageFile.h).
// Raises EFCreateError or EWriteError (with the file name) on failure; the
// previous file is then as it was.
void WritePageFile(const std::string& fileName, const TTextArtPage& page);
