#include "export/HtmlExport.h"

#include "export/Phrase.h"
#include "platform/Exceptions.h"
#include "platform/ProgressBar.h"

TTextArtPage BuildExportPage(const TExportInputs& inputs, const TReadPixel& readPixel,
                             const TRowDone& onRowDone, TLimitReport* limitReport)
{
    const TCellCharacters characters = PageCellCharacters(inputs);
    const auto pageOf = [&inputs, &characters](const TReadPixel& read, const TRowDone& rowDone) {
        return BuildTextArtPage(read, inputs.x0, inputs.y0, inputs.n, characters, inputs.title, inputs.background,
                                rowDone, inputs.square);
    };
    if (inputs.maxBytes <= 0)
        return pageOf(readPixel, onRowDone);

    // The cells as the builder reads them, in its order, and their page.
    std::vector<TColor> cells;
    cells.reserve(inputs.n > 0 && inputs.n < TTextArtPage::MaxPageLines ? size_t(inputs.n) * size_t(inputs.n)
                                                                        : 0);
    TTextArtPage exact = pageOf(
        [&](int32_t x, int32_t y) {
            const TColor c = ResolveColor(readPixel(x, y));
            cells.push_back(c);
            return c;
        },
        onRowDone);
    // The builder asks for the cells row by row, from (x0, y0).
    const auto fromCells = [&pageOf](const std::vector<TColor>& colours) {
        size_t next = 0;
        return pageOf([&colours, &next](int32_t, int32_t) { return colours[next++]; }, {});
    };
    return LimitPageSize(std::move(exact), cells, inputs.maxBytes, fromCells, limitReport);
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
