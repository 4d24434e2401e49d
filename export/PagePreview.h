// What a browser shows of the page, for the preview: the cells' colours,
// the glyph or the phrase's characters, the background, the title, the
// cells' shape and the page's size as written. Pure: built from the same pixel reads as the page.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "export/HtmlExport.h"

// A plain page's cell as Chromium draws it (FONT SIZE="1"), in pixels;
// with square cells it is as wide as it is high.
inline constexpr double kPlainCellWidth = 8.7;
inline constexpr double kPlainCellHeight = 11.0;
// The page as a picture (画像で保存): a square cell is 10 pixels a side,
// as browsers draw it, times a whole scale from 1 to 8.
inline constexpr int kSquareCellPixels = 10;
inline constexpr int kMinPictureScale = 1;
inline constexpr int kMaxPictureScale = 8;

struct TPagePreview {
    int32_t N = 0;              // cells a side; 0: nothing to show
    std::vector<TColor> Cells;  // resolved colours, row by row
    // With cell backgrounds, each cell's, row by row; empty: the page's.
    std::vector<TColor> Backgrounds;
    // With characters chosen by shape, each cell's index into Characters,
    // row by row; empty: the characters in reading order.
    std::vector<uint16_t> CharacterOfCell;
    QString Glyph;
    // The phrase's characters, which take the glyph's place one per cell in
    // reading order, starting again after the last; empty: the glyph.
    QStringList Characters;
    QString Title;
    TColor Background = clWhite;  // resolved
    bool SquareCells = false;
    int64_t ByteCount = 0;  // the size of the page's file
    // Under a size limit: how far the page's cells lie from the picture's.
    std::optional<TColourDifference> Difference;
    // An animated page's frames: each one's cells (Cells holds the one
    // shown), the time each shows, and how many times it plays (0 for
    // ever); empty for a still page.
    std::vector<std::vector<TColor>> FrameCells;
    std::vector<int32_t> FrameDelaysMs;
    int32_t Plays = 0;

    TColor Cell(int32_t x, int32_t y) const { return Cells[size_t(y) * size_t(N) + size_t(x)]; }
    // Which of the characters cell (x, y) shows: an index into Characters,
    // or 0 for the glyph.
    qsizetype CharacterIndex(int32_t x, int32_t y) const
    {
        if (!CharacterOfCell.empty())
            return CharacterOfCell[size_t(y) * size_t(N) + size_t(x)];
        return Characters.isEmpty()
                   ? 0
                   : qsizetype((size_t(y) * size_t(N) + size_t(x)) % size_t(Characters.size()));
    }
    const QString& Character(int32_t x, int32_t y) const
    {
        return Characters.isEmpty() ? Glyph : Characters[CharacterIndex(x, y)];
    }
    // A cell's width over its height as a browser draws the page.
    double CellAspect() const { return SquareCells ? 1.0 : kPlainCellWidth / kPlainCellHeight; }
    // What the preview says under the page: its size, and under a limit
    // the colours' difference.
    QString ByteCountText() const;
};

// Builds the page of the inputs and keeps the colour of each cell as the
// page holds it. Raises what the page builder and the pixel operation
// raise, and a size limit that cannot be met. onRowDone follows the rows
// as the save's progress bar does. A page that chooses its glyphs by shape
// reads the blocks from readBlock.
TPagePreview BuildPagePreview(const TExportInputs& inputs, const TReadPixel& readPixel,
                              const TRowDone& onRowDone = {}, const TReadBlock& readBlock = {});

struct TAnimationCells;
// The same for the page of an animation's frames (BuildAnimatedPage), the
// first frame's cells shown.
TPagePreview BuildAnimatedPagePreview(const TExportInputs& inputs, const TAnimationCells& cells);
