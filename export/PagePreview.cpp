#include "export/PagePreview.h"

#include "export/PageText.h"
#include "platform/Cp932.h"

TPagePreview BuildPagePreview(const TExportInputs& inputs, const TReadPixel& readPixel)
{
    TPagePreview preview;
    // A count the builder refuses gets no store (it raises before reading).
    const size_t side = inputs.n >= 1 && inputs.n < TTextArtPage::MaxPageLines ? size_t(inputs.n) : 0;
    std::vector<TColor> cells(side * side);
    // The builder asks for (x0 + j, y0 + i); the cell is where it asked,
    // in the colour the page gives it.
    const TReadPixel colours = PageCellColours(inputs, readPixel);
    const TTextArtPage page = BuildTextArtPage(
        [&](int32_t x, int32_t y) {
            const TColor c = colours(x, y);
            const int64_t j = int64_t(x) - inputs.x0;
            const int64_t i = int64_t(y) - inputs.y0;
            cells[size_t(i * inputs.n + j)] = ResolveColor(c);
            return c;
        },
        inputs.x0, inputs.y0, inputs.n, inputs.glyph, inputs.title, inputs.background, {}, inputs.square);
    preview.N = inputs.n;
    preview.Cells = std::move(cells);
    preview.Glyph = FromCp932(inputs.glyph);
    preview.Title = FromCp932(inputs.title);
    preview.Background = ResolveColor(inputs.background);
    preview.SquareCells = inputs.square;
    preview.ByteCount = PageByteCount(page);
    return preview;
}
