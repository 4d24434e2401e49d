#include "export/HtmlExport.h"

#include "export/PageText.h"
#include "platform/Checked.h"
#include "platform/Exceptions.h"
#include "platform/ProgressBar.h"

TTextArtPage BuildExportPage(const TExportInputs& inputs, const TReadPixel& readPixel,
                             const TRowDone& onRowDone, TLimitReport* limitReport)
{
    // A count the builder refuses is left to it.
    if (inputs.maxBytes <= 0 || inputs.n < 1 || inputs.n >= TTextArtPage::MaxPageLines)
        return BuildTextArtPage(readPixel, inputs.x0, inputs.y0, inputs.n, inputs.glyph, inputs.title,
                                inputs.background, onRowDone, inputs.square);

    // The cells as the builder reads them, in its order, read once; only the
    // page that is given is built.
    const size_t n = size_t(inputs.n);
    std::vector<TColor> cells(n * n);
    for (int32_t i = 0; i < inputs.n; ++i) {
        const int32_t y = CheckedAdd(inputs.y0, i);
        for (int32_t j = 0; j < inputs.n; ++j)
            cells[size_t(i) * n + size_t(j)] = ResolveColor(readPixel(CheckedAdd(inputs.x0, j), y));
        if (onRowDone)
            onRowDone(i);
    }
    const auto pageOf = [&inputs](const TReadPixel& read, const TRowDone& rowDone) {
        return BuildTextArtPage(read, inputs.x0, inputs.y0, inputs.n, inputs.glyph, inputs.title,
                                inputs.background, rowDone, inputs.square);
    };
    // Its size less the run tags, from the page of one cell.
    const TTextArtPage oneCell =
        BuildTextArtPage([](int32_t, int32_t) { return clBlack; }, 0, 0, 1, inputs.glyph, inputs.title,
                         inputs.background, {}, inputs.square);
    const int64_t fixed = PageBytesWithoutRuns(PageByteCount(oneCell), inputs.n, inputs.glyph.size());
    // The builder asks for the cells row by row, from (x0, y0).
    const auto fromCells = [&inputs, &pageOf](const std::vector<TColor>& colours) {
        size_t next = 0;
        return pageOf([&colours, &next](int32_t, int32_t) { return colours[next++]; }, {});
    };
    return LimitPageSize(cells, fixed, inputs.maxBytes, fromCells, limitReport);
}

bool ExportHtmlPage(const TExportInputs& inputs, const TReadPixel& readPixel, TProgressBar& progressBar,
                    ISaveDialog& saveDialog)
{
    progressBar.SetMax(inputs.n);
    progressBar.SetMin(0);
    progressBar.SetPosition(0);

    // The whole page is built before the file name is asked for. The bar
    // shows the row just finished, so it stops at N - 1.
    const TTextArtPage page =
        BuildExportPage(inputs, readPixel, [&progressBar](int32_t row) { progressBar.SetPosition(row); });

    progressBar.SetPosition(0);
    if (!saveDialog.Execute())
        return false;
    WritePageFile(saveDialog.FileName(), page);
    return true;
}
