// Cells of several pixels: each cell of the page is the average of a K x K
// block of the picture, taken in linear light. Pure: reads pixel rows that
// the caller describes, touches no window and no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/TextArtPage.h"
#include "engine/Color.h"

// The picture's rows as the bitmap stores them, without copying. A pixel is
// BytesPerPixel bytes: 3 = blue, green, red (a 24-bit BMP row), 4 = blue,
// green, red, unused (a 32-bit row), or with Alpha blue, green, red, opacity
// (not premultiplied); with RedFirst the colours come red, green, blue (the
// JPEG library's order, and the browser's), opacity still last. A pixel
// with opacity is read composited over Background
// (CompositeOver) before anything else is done with it. Row(Source, y) gives the first byte of
// picture row y (0 = top) for 0 <= y < Height; how the rows lie in memory
// (bottom-up, padded, apart) is the caller's business. It is called once
// per picture row read, never per pixel.
struct TPixelRows {
    using TRowFn = const uint8_t* (*)(const void* source, int32_t y);

    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BytesPerPixel = 3;
    TRowFn Row = nullptr;
    const void* Source = nullptr;
    bool Alpha = false;  // only with 4 bytes a pixel
    TColor Background = clWhite;
    bool RedFirst = false;

    const uint8_t* RowAt(int32_t y) const { return Row(Source, y); }
};

// Rows at a fixed distance from each other: Stride bytes from the first
// (top) row to the next; negative for bottom-up storage, where First is the
// last row in memory. Must outlive the TPixelRows it gives.
struct TStridedRows {
    const uint8_t* First = nullptr;
    ptrdiff_t Stride = 0;

    TPixelRows Rows(int32_t width, int32_t height, int32_t bytesPerPixel) const;
};

// The frame in picture pixels: top-left pixel (X0, Y0), N cells a side, K
// pixels a cell side. It covers N*K x N*K pixels and may reach off the
// picture on any side.
struct TCellFrame {
    int32_t X0 = 0;
    int32_t Y0 = 0;
    int32_t N = 1;
    int32_t K = 1;

    friend bool operator==(const TCellFrame&, const TCellFrame&) = default;
};

// The pixel grid a cell's block is seen at (字形を選ぶ): Width x Height
// pixels, each the linear-light average of the picture pixels under it.
struct TBlockGrid {
    int32_t Width = 10;
    int32_t Height = 10;
};

// The block of the cell the page builder asks for as (x, y): for each pixel
// of the grid agreed on, row by row, its linear red, green and blue, 0..1.
using TReadBlock = std::function<void(int32_t x, int32_t y, float* block)>;

// How a cell of K picture pixels a side splits into a grid's pixels: the
// picture pixel p of the cell (0 <= p < K) lies in part p * R / K of R =
// min(K, grid side) parts a side, and grid pixel u shows part u * R / side,
// so that a block of fewer pixels than the grid is enlarged, nearest
// neighbour, and one of more is averaged.
struct TBlockSplit {
    TBlockSplit() = default;
    TBlockSplit(TBlockGrid grid, int32_t k);

    TBlockGrid Grid;
    int32_t PartsX = 0, PartsY = 0;
    std::vector<int32_t> EdgesX, EdgesY;  // parts' first pixels, and K

    // The block of a cell from its parts' sums (linear blue, green, red in
    // the cell average's fixed point, part by part, row by row).
    void Expand(const uint64_t* sums, float* block) const;
};

// The block of one colour throughout, in the grid: what a cell of one
// picture pixel shows, and any block of equal pixels.
void FlatBlock(TColor colour, TBlockGrid grid, float* block);

// The frame that covers the largest centred square of a width x height
// picture with n cells: K = max(1, floor(min(W, H) / n)), origin
// (floor((W - n*K) / 2), floor((H - n*K) / 2)), negative when the picture
// is smaller than n. A K above maxK becomes maxK, the smaller frame still
// centred. n or maxK below 1, or a negative size, raises an error.
TCellFrame WholePictureFrame(int32_t width, int32_t height, int32_t n, int32_t maxK = INT32_MAX);

// The average of the K x K block with top-left pixel (x, y), in linear
// light, rounded to the nearest 8-bit sRGB value; pixels off the picture
// count as black. K = 1 gives the pixel itself (black off the picture).
TColor AverageBlock(const TPixelRows& rows, int32_t x, int32_t y, int32_t k);

// The cells of a frame over a picture, as the page builder reads them.
// Build with BuildTextArtPage(grid.ReadPixel(), frame.X0, frame.Y0, frame.N,
// ...): the builder then asks for (X0 + j, Y0 + i), which this grid answers
// with cell (j, i), the block at (X0 + j*K, Y0 + i*K). At K = 1 that is the
// picture's own pixel, so the page is the plain one. The grid averages a
// whole row of cells at the first request for it, so the builder's scan
// order reads every picture row once.
//
// A frame whose far edge (origin + N*K) leaves the 32-bit range, N outside
// 1..99 or K below 1 raises an error here, before anything is read. The
// rows and the grid must outlive the operation ReadPixel() gives.
class TCellGrid {
public:
    TCellGrid(const TPixelRows& rows, const TCellFrame& frame);

    TColor Cell(int32_t x, int32_t y);
    TReadPixel ReadPixel();
    // The cells' blocks in the grid, summed in the same pass over the rows
    // as the cells (whose averages stay the same). Off the frame, and at
    // K = 1, a block is its cell's colour throughout.
    TReadBlock ReadBlock(TBlockGrid grid);

private:
    void AverageCellRow(int32_t i);
    void SumBlockRow(int64_t top, int64_t firstRow, int64_t endRow, int64_t firstCell,
                     const uint32_t* linear);

    TPixelRows rows_;
    TCellFrame frame_;
    int32_t cachedRow_ = -1;
    std::vector<TColor> cells_;
    std::vector<uint64_t> sums_;  // linear blue, green, red per cell
    bool blocks_ = false;
    TBlockSplit split_;
    std::vector<uint64_t> blockSums_;  // the parts' sums, cell by cell
};

// The cells of a frame summed from the picture's rows as a decoder hands
// them over, so that the picture never has to exist whole. Rows come in
// any order, each at most once; sums over parts of the rows, made apart
// (on two threads), add up. The cells are those a TCellGrid over the same
// picture gives, pixels off the picture black, so the page is the same
// byte for byte.
class TCellSums {
public:
    // The pixels of a row as the decoder gives them: red, green, blue; or
    // one grey byte.
    enum class TLayout { Rgb, Grey };

    // For a width x height picture. Raises for a frame as TCellGrid does.
    TCellSums(int32_t width, int32_t height, const TCellFrame& frame);

    // The picture rows the frame reads: [FirstRow(), EndRow()), empty when
    // the frame lies beside the picture.
    int32_t FirstRow() const { return firstRow_; }
    int32_t EndRow() const { return endRow_; }

    // Adds picture row y, whose pixels start with column firstColumn and
    // hold every column the frame reads; a row the frame does not read is
    // left out.
    void AddRow(int32_t y, const uint8_t* pixels, TLayout layout, int32_t firstColumn = 0);
    // The picture columns the frame reads: [FirstColumn(), EndColumn()).
    int32_t FirstColumn() const;
    int32_t EndColumn() const;
    // Adds the sums of other rows of the same picture and frame.
    void Add(const TCellSums& other);

    // Cell (j, i) of the frame, 0 <= j, i < N.
    TColor Cell(int32_t j, int32_t i) const;

    // Sums the cells' blocks in the grid too, from the next row added on:
    // called before the first. Both sums of an Add keep them or neither.
    void KeepBlocks(TBlockGrid grid);
    bool KeepsBlocks() const { return blocks_; }
    // The block of cell (j, i) in that grid, as TCellGrid gives it.
    void Block(int32_t j, int32_t i, float* block) const;

private:
    void AddBlockRow(int32_t y, int64_t i, const uint8_t* pixels, TLayout layout, int32_t firstColumn,
                     const uint32_t* linear);

    int32_t width_;
    TCellFrame frame_;
    int32_t firstRow_ = 0;
    int32_t endRow_ = 0;
    int32_t firstCell_ = 0;  // the cells that reach into the picture: [firstCell_, endCell_)
    int32_t endCell_ = 0;
    std::vector<uint64_t> sums_;  // linear blue, green, red per cell, row by row
    bool blocks_ = false;
    TBlockSplit split_;
    std::vector<uint64_t> blockSums_;  // the parts' sums, cell by cell, row by row
};
