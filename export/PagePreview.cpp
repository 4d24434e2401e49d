#include "export/PagePreview.h"

#include "engine/AnimatedPage.h"

#include <map>

#include "export/PageText.h"
#include "export/Phrase.h"
#include "platform/Cp932.h"

namespace {

// The glyph as the browser shows it: code page 932 holds a character it
// lacks as its character reference ("&#8364;"), which the browser shows
// as the character.
QString ShownGlyph(const std::string& glyph)
{
    if (glyph.size() > 3 && glyph.starts_with("&#") && glyph.ends_with(';')) {
        char32_t code = 0;
        bool digits = true;
        for (size_t i = 2; i + 1 < glyph.size() && digits; ++i) {
            digits = glyph[i] >= '0' && glyph[i] <= '9' && code <= 0x10FFFF;
            code = code * 10 + char32_t(glyph[i] - '0');
        }
        if (digits)
            return code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)
                       ? QString::fromUcs4(&code, 1)
                       : QString(QChar(0xFFFD));
    }
    return FromCp932(glyph);
}

// What every preview takes from the settings and its page beside its cells.
void TakePageLook(TPagePreview& preview, const TExportInputs& inputs, const TTextArtPage& page)
{
    preview.Title = FromCp932(inputs.title);
    preview.Background = ResolveColor(inputs.background);
    preview.SquareCells = inputs.square;
    preview.ByteCount = PageByteCount(page);
}

// The characters of a page of one glyph or a phrase's. The page has refused
// a phrase beyond its limit before this.
void TakeGlyphOrPhrase(TPagePreview& preview, const TExportInputs& inputs)
{
    preview.Glyph = ShownGlyph(inputs.glyph);
    if (!inputs.phrase.empty())
        preview.Characters = PhraseCharacters(QString::fromStdString(inputs.phrase));
}

// The preview of a page of chosen glyphs or cell backgrounds: the cells as
// the page holds them, each character once.
TPagePreview ShapePreview(const TExportInputs& inputs, const TReadPixel& readPixel, const TRowDone& onRowDone,
                          const TReadBlock& readBlock)
{
    TPagePreview preview;
    const TShapeCells cells = ShapeCells(inputs, readPixel, readBlock, onRowDone);
    TLimitReport limited;
    const TTextArtPage page = BuildPageOfShapeCells(inputs, cells, &limited);
    preview.N = inputs.n;
    if (inputs.maxBytes > 0) {
        preview.Cells = std::move(limited.cells);
        preview.Difference = limited.difference;
        if (inputs.cellBackground)
            preview.Backgrounds = std::move(limited.backgrounds);
    } else {
        preview.Cells = cells.inks;
        if (inputs.cellBackground)
            preview.Backgrounds = cells.backgrounds;
    }
    std::map<std::string, uint16_t> index;
    preview.CharacterOfCell.reserve(cells.characters.size());
    for (const std::string& character : cells.characters) {
        const auto [at, added] = index.try_emplace(character, uint16_t(index.size()));
        if (added)
            preview.Characters.push_back(FromCp932(character));
        preview.CharacterOfCell.push_back(at->second);
    }
    preview.Glyph = FromCp932(inputs.glyph);
    TakePageLook(preview, inputs, page);
    return preview;
}

}  // namespace

TPagePreview BuildPagePreview(const TExportInputs& inputs, const TReadPixel& readPixel,
                              const TRowDone& onRowDone, const TReadBlock& readBlock)
{
    if (ChoosesShapes(inputs))
        return ShapePreview(inputs, readPixel, onRowDone, readBlock);
    TPagePreview preview;
    // A count the builder refuses gets no store (it raises before reading).
    const size_t side = inputs.n >= 1 && inputs.n < TTextArtPage::MaxPageLines ? size_t(inputs.n) : 0;
    std::vector<TColor> cells(side * side);
    // The builder asks for (x0 + j, y0 + i); the cell is where it asked,
    // in the colour the page gives it.
    const TReadPixel colours = PageCellColours(inputs, readPixel);
    TLimitReport limited;
    const TTextArtPage page = BuildPageOfCellColours(
        inputs,
        [&](int32_t x, int32_t y) {
            const TColor c = colours(x, y);
            const int64_t j = int64_t(x) - inputs.x0;
            const int64_t i = int64_t(y) - inputs.y0;
            cells[size_t(i * inputs.n + j)] = ResolveColor(c);
            return c;
        },
        onRowDone, &limited);
    preview.N = inputs.n;
    if (inputs.maxBytes > 0) {
        preview.Cells = std::move(limited.cells);
        preview.Difference = limited.difference;
    } else {
        preview.Cells = std::move(cells);
    }
    TakeGlyphOrPhrase(preview, inputs);
    TakePageLook(preview, inputs, page);
    return preview;
}

TPagePreview BuildAnimatedPagePreview(const TExportInputs& inputs, const TAnimationCells& cells)
{
    TPagePreview preview;
    TLimitReport limited;
    const TTextArtPage page = BuildAnimatedPage(inputs, cells, &limited);
    preview.N = cells.n;
    const std::vector<TColor>& all = inputs.maxBytes > 0 ? limited.cells : cells.cells;
    if (inputs.maxBytes > 0)
        preview.Difference = limited.difference;
    const size_t side = size_t(cells.n) * size_t(cells.n);
    for (size_t f = 0; f < size_t(cells.Frames()); ++f)
        preview.FrameCells.emplace_back(all.begin() + ptrdiff_t(f * side),
                                        all.begin() + ptrdiff_t((f + 1) * side));
    if (cells.Frames() > 1) {
        preview.FrameDelaysMs = cells.delaysMs;
        preview.Plays = cells.plays;
    }
    preview.Cells = preview.FrameCells.empty() ? std::vector<TColor>() : preview.FrameCells[0];
    if (cells.Frames() <= 1)
        preview.FrameCells.clear();
    TakeGlyphOrPhrase(preview, inputs);
    TakePageLook(preview, inputs, page);
    return preview;
}

QString TPagePreview::ByteCountText() const
{
    return QString::fromStdString(Difference ? LimitedByteCountText(ByteCount, *Difference)
                                             : ::ByteCountText(ByteCount));
}
