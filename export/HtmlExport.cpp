#include "export/HtmlExport.h"

#include "export/GlyphCoverage.h"
#include "export/LookAlike.h"
#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/ProgressBar.h"

TReadPixel PageCellColours(const TExportInputs& inputs, const TReadPixel& readPixel)
{
    if (!inputs.lookAlike)
        return readPixel;
    // Every cell holds the glyph; a phrase's cells take their own
    // character's coverage here.
    const TCellShape shape = inputs.square ? TCellShape::Square : TCellShape::Plain;
    const double coverage = TextCoverage(FromCp932(inputs.glyph).toStdString(), shape);
    return LookAlikeCells(readPixel, inputs.x0, inputs.y0, inputs.background,
                          [coverage](int32_t, int32_t) { return coverage; });
}

TTextArtPage BuildExportPage(const TExportInputs& inputs, const TReadPixel& readPixel,
                             const TRowDone& onRowDone)
{
    return BuildTextArtPage(PageCellColours(inputs, readPixel), inputs.x0, inputs.y0, inputs.n, inputs.glyph,
                            inputs.title, inputs.background, onRowDone, inputs.square);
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
