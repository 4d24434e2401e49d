#include "engine/PagePipeline.h"

#include "engine/GlyphCoverage.h"
#include "engine/GlyphShapes.h"
#include "engine/internal/LookAlike.h"
#include "engine/PageUtf8.h"
#include "engine/PhraseText.h"
#include "engine/Checked.h"
#include "engine/Cp932Text.h"
#include "engine/Exceptions.h"
#include "engine/UnicodeText.h"
#include "engine/Utf8.h"

namespace {

// The character a glyph stands for when code page 932 lacks it: the page
// holds it as a decimal character reference ("&#128512;"), which the box's
// two bytes cannot hold otherwise. 0 for a glyph of the code page.
char32_t ReferencedGlyph(const std::string& glyph)
{
    if (glyph.size() < 4 || glyph.compare(0, 2, "&#") != 0 || glyph.back() != ';')
        return 0;
    uint32_t code = 0;
    for (size_t i = 2; i + 1 < glyph.size(); ++i) {
        if (glyph[i] < '0' || glyph[i] > '9' || code > 0x10FFFF)
            return 0;
        code = code * 10 + uint32_t(glyph[i] - '0');
    }
    return code <= 0x10FFFF ? char32_t(code) : 0;
}

}  // namespace

TReadPixel PageCellColours(const TExportInputs& inputs, const TReadPixel& readPixel)
{
    if (!inputs.lookAlike)
        return readPixel;
    // Each cell's character's coverage: the glyph's in every cell, or the
    // phrase's characters in reading order, as the page holds them.
    const TCellShape shape = inputs.square ? TCellShape::Square : TCellShape::Plain;
    const std::vector<std::string> phrase = PhraseCharactersOfUtf8(inputs.phrase);
    if (phrase.empty()) {
        // The reference's own characters are no glyph: their ink summed
        // would cover the whole cell and leave every colour as it was.
        if (const char32_t referenced = ReferencedGlyph(inputs.glyph))
            throw Exception(UnknownInkMessage(referenced));
        const double coverage = TextCoverage(Cp932ToUtf8(inputs.glyph), shape);
        return LookAlikeCells(readPixel, inputs.x0, inputs.y0, inputs.background,
                              [coverage](int32_t, int32_t) { return coverage; });
    }
    std::vector<double> coverages;
    coverages.reserve(phrase.size());
    for (const std::string& character : phrase)
        coverages.push_back(TextCoverage(character, shape));
    return LookAlikeCells(
        readPixel, inputs.x0, inputs.y0, inputs.background,
        [coverages = std::move(coverages), n = int64_t(inputs.n)](int32_t column, int32_t row) {
            return coverages[size_t((int64_t(row) * n + column) % int64_t(coverages.size()))];
        });
}

bool ChoosesShapes(const TExportInputs& inputs)
{
    return !inputs.glyphSet.empty() || inputs.cellBackground;
}

TBlockGrid PageBlockGrid(const TExportInputs& inputs)
{
    return InkGridOf(inputs.square ? TCellShape::Square : TCellShape::Plain);
}

namespace {

// The one code point of a cell's character that has an ink map: code page
// 932 must write it as itself, so that the web page's table has it too.
char32_t MappedCharacter(const std::u32string& character)
{
    if (character.size() != 1 || Cp932BytesOf(character[0]).empty()) {
        std::string shown;
        for (const char32_t c : character)
            AppendUtf8(shown, c);
        throw Exception("字形を選ぶ: 「" + shown +
                        "」は字形の形が分からないため使えません (使える文字: コードページ 932 の文字)");
    }
    return character[0];
}

}  // namespace

TShapeCells ShapeCells(const TExportInputs& inputs, const TReadPixel& readPixel, const TReadBlock& readBlock,
                       const TRowDone& onRowDone)
{
    if (inputs.n < 1 || inputs.n >= TTextArtPage::MaxPageLines)
        throw Exception("セル数 " + std::to_string(inputs.n) + " は範囲外です (1 から " +
                        std::to_string(TTextArtPage::MaxPageLines - 1) + " まで)");
    const TCellShape shape = inputs.square ? TCellShape::Square : TCellShape::Plain;
    const TPhrase phrase = NormalisedPhrase(Utf8ToUtf32(inputs.phrase));
    if (phrase.length > PageLimits::MaxPhraseCharacters)
        throw Exception(PhraseTooLongMessage(phrase.length));
    const std::u32string set = GlyphSetCharacters(inputs.glyphSet);
    if (!set.empty() && !phrase.characters.empty())
        throw Exception(GlyphSetWithPhraseMessage());
    for (const char32_t c : set)
        MappedCharacter(std::u32string(1, c));

    // The candidates of each cell: the set's, or the one character the cell
    // has (the glyph, or the phrase's in reading order).
    std::vector<std::u32string> fixed;
    if (set.empty()) {
        if (phrase.characters.empty()) {
            if (const char32_t referenced = ReferencedGlyph(inputs.glyph))
                fixed.push_back(std::u32string(1, referenced));
            else
                fixed.push_back(Utf8ToUtf32(Cp932ToUtf8(inputs.glyph)));
        } else
            fixed = phrase.characters;
    }
    std::vector<TShapeChooser> choosers;
    std::vector<std::string> bytes;  // of each candidate, as the page holds it
    if (!set.empty()) {
        choosers.emplace_back(set, shape, inputs.background, inputs.cellBackground);
        for (const char32_t c : set)
            bytes.push_back(PageText(Cp932BytesOf(c)));
    } else
        for (const std::u32string& character : fixed) {
            choosers.emplace_back(std::u32string(1, MappedCharacter(character)), shape, inputs.background,
                                  inputs.cellBackground);
            bytes.push_back(PageText(Cp932BytesOf(character[0])));
        }

    const size_t n = size_t(inputs.n);
    TShapeCells cells;
    cells.characters.reserve(n * n);
    cells.inks.reserve(n * n);
    cells.backgrounds.reserve(n * n);
    const TBlockGrid grid = InkGridOf(shape);
    std::vector<float> block(size_t(grid.Width) * size_t(grid.Height) * 3);
    for (int32_t i = 0; i < inputs.n; ++i) {
        const int32_t y = CheckedAdd(inputs.y0, i);
        for (int32_t j = 0; j < inputs.n; ++j) {
            const int32_t x = CheckedAdd(inputs.x0, j);
            if (readBlock)
                readBlock(x, y, block.data());
            else
                FlatBlock(readPixel(x, y), grid, block.data());
            const size_t k = set.empty() ? (size_t(i) * n + size_t(j)) % choosers.size() : 0;
            const TShapeChoice choice = choosers[k].Choose(block.data());
            cells.characters.push_back(bytes[set.empty() ? k : choice.index]);
            cells.inks.push_back(choice.ink);
            cells.backgrounds.push_back(inputs.cellBackground ? choice.background
                                                              : ResolveColor(inputs.background));
        }
        if (onRowDone)
            onRowDone(i);
    }
    return cells;
}

TTextArtPage BuildPageOfShapeCells(const TExportInputs& inputs, const TShapeCells& cells,
                                   TLimitReport* limitReport)
{
    const TCellCharacters characters(cells.characters);
    if (inputs.cellBackground)
        return LimitCellBackgroundPage(cells.inks, cells.backgrounds, characters, inputs.n, inputs.title,
                                       inputs.background, inputs.square, inputs.maxBytes, limitReport);
    size_t next = 0;
    return BuildPageOfCellColours(
        inputs, [&cells, &next](int32_t, int32_t) { return cells.inks[next++]; }, {}, limitReport,
        &characters);
}

TTextArtPage BuildExportPage(const TExportInputs& inputs, const TReadPixel& readPixel,
                             const TRowDone& onRowDone, TLimitReport* limitReport,
                             const TReadBlock& readBlock)
{
    if (ChoosesShapes(inputs))
        return BuildPageOfShapeCells(inputs, ShapeCells(inputs, readPixel, readBlock, onRowDone),
                                     limitReport);
    return BuildPageOfCellColours(inputs, PageCellColours(inputs, readPixel), onRowDone, limitReport);
}

TTextArtPage BuildPageOfCellColours(const TExportInputs& inputs, const TReadPixel& colours,
                                    const TRowDone& onRowDone, TLimitReport* limitReport,
                                    const TCellCharacters* cellCharacters)
{
    const TCellCharacters characters = cellCharacters ? *cellCharacters : PageCellCharacters(inputs);
    const auto pageOf = [&inputs, &characters](const TReadPixel& read, const TRowDone& rowDone) {
        return BuildTextArtPage(read, inputs.x0, inputs.y0, inputs.n, characters, inputs.title,
                                inputs.background, rowDone, inputs.square);
    };
    // A count the builder refuses is left to it.
    if (inputs.maxBytes <= 0 || inputs.n < 1 || inputs.n >= TTextArtPage::MaxPageLines)
        return pageOf(colours, onRowDone);

    // The cells as the builder reads them, in its order, read once; only the
    // page that is given is built.
    const size_t n = size_t(inputs.n);
    std::vector<TColor> cells(n * n);
    for (int32_t i = 0; i < inputs.n; ++i) {
        const int32_t y = CheckedAdd(inputs.y0, i);
        for (int32_t j = 0; j < inputs.n; ++j)
            cells[size_t(i) * n + size_t(j)] = ResolveColor(colours(CheckedAdd(inputs.x0, j), y));
        if (onRowDone)
            onRowDone(i);
    }
    // Its size less the run tags: the page of one cell (the first cell's
    // character) less that character, and every cell's own character.
    const TTextArtPage oneCell =
        BuildTextArtPage([](int32_t, int32_t) { return clBlack; }, 0, 0, 1, characters, inputs.title,
                         inputs.background, {}, inputs.square);
    int64_t characterBytes = 0;
    for (int32_t i = 0; i < inputs.n; ++i)
        for (int32_t j = 0; j < inputs.n; ++j)
            characterBytes += int64_t(characters.Cell(i, j, inputs.n).size());
    const int64_t fixed = PageBytesWithoutRuns(PageByteCount(oneCell), inputs.n, 0) -
                          int64_t(characters.Cell(0, 0, 1).size()) + characterBytes;
    // The builder asks for the cells row by row, from (x0, y0).
    const auto fromCells = [&pageOf](const std::vector<TColor>& merged) {
        size_t next = 0;
        return pageOf([&merged, &next](int32_t, int32_t) { return merged[next++]; }, {});
    };
    return LimitPageSize(cells, fixed, inputs.maxBytes, fromCells, limitReport);
}
