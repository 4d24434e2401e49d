#include "export/HtmlExport.h"

#include "platform/ProgressBar.h"

bool SaveBuiltPage(int32_t rows, TProgressBar& progressBar, ISaveDialog& saveDialog,
                   const std::function<TTextArtPage(const TRowDone&)>& build)
{
    progressBar.SetMax(rows);
    progressBar.SetMin(0);
    progressBar.SetPosition(0);

    // The whole page is built before the file name is asked for. The bar
    // shows the row just finished, so it stops at N - 1.
    // A page that is refused (a size limit it cannot meet) leaves the bar
    // empty, as a finished one does.
    const TTextArtPage page = [&] {
        try {
            return build([&progressBar](int32_t row) { progressBar.SetPosition(row); });
        } catch (...) {
            progressBar.SetPosition(0);
            throw;
        }
    }();

    progressBar.SetPosition(0);
    if (!saveDialog.Execute())
        return false;
    WritePageFile(saveDialog.FileName(), page);
    return true;
}

bool ExportHtmlPage(const TExportInputs& inputs, const TReadPixel& readPixel, TProgressBar& progressBar,
                    ISaveDialog& saveDialog, const TReadBlock& readBlock)
{
    return SaveBuiltPage(inputs.n, progressBar, saveDialog, [&](const TRowDone& onRowDone) {
        return BuildExportPage(inputs, readPixel, onRowDone, nullptr, readBlock);
    });
}
