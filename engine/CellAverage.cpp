/*
 * Averages K by K pixel blocks of a picture in linear light, giving one colour for each cell of an
 * N by N frame and, on request, a small grid of finer averages inside each cell. TCellGrid fetches
 * picture rows when a cell is asked for and keeps one row of cells; TCellSums is handed rows
 * through AddRow and keeps sums for the whole frame, which Add can merge. Both hold integer sums
 * and divide only when a colour or block is read. Pixels outside the picture add nothing but still
 * count in the divisor, so they act as black. Block sums must be requested before the rows are
 * summed.
 */
#include "engine/CellAverage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/ColourScience.h"
#include "engine/Composite.h"
#include "engine/Checked.h"
#include "engine/Exceptions.h"
#include "engine/Srgb.h"

namespace {

// The block's colour from its linear sums (blue, green, red) over K*K pixels.
TColor FromSums(const uint64_t* sum, int32_t k)
{
    // The divisor is the full K*K, not the number of pixels found. With K = 4 and 8 of the 16
    // pixels inside the picture, each adding kLinearOne, the average is 8 / 16 = 0.5 in linear
    // light, which LinearToSrgb then turns back into a stored value.
    const double whole = double(k) * double(k) * kLinearOne;
    return TColor::FromRgb(LinearToSrgb(double(sum[2]) / whole), LinearToSrgb(double(sum[1]) / whole),
                           LinearToSrgb(double(sum[0]) / whole));
}

// Adds the linear values of pixels [from, to) of one row to sum (blue,
// green, red). The pixels are blue, green, red as a bitmap keeps them, or
// red, green, blue (the decoder's order) when Rgb.
template <int Bpp, bool Rgb = false>
void SumPixels(const uint8_t* row, int64_t from, int64_t to, const uint32_t* linear, uint64_t* sum)
{
    uint64_t first = 0, g = 0, third = 0;
    const uint8_t* p = row + from * Bpp;
    const uint8_t* const end = row + to * Bpp;
    for (; p != end; p += Bpp) {
        first += linear[p[0]];
        g += linear[p[1]];
        third += linear[p[2]];
    }
    // The loop reads the channels in memory order; the swap here makes the sums blue, green, red
    // whatever the source order, as FromSums and Expand expect.
    sum[0] += Rgb ? third : first;
    sum[1] += g;
    sum[2] += Rgb ? first : third;
}

// The same for pixels with their opacity, each composited over the
// background (given in the pixels' order) first.
template <bool Rgb = false>
void SumPixelsOver(const uint8_t* row, int64_t from, int64_t to, const uint32_t* linear,
                   const uint8_t* background, uint64_t* sum)
{
    uint64_t first = 0, g = 0, third = 0;
    const uint8_t* p = row + from * 4;
    const uint8_t* const end = row + to * 4;
    for (; p != end; p += 4) {
        // Opacity is applied to the stored channel values, and only the result is looked up as
        // linear light. The background must have the same channel order as p, since it is matched
        // by index.
        first += linear[CompositeChannel(p[0], p[3], background[0])];
        g += linear[CompositeChannel(p[1], p[3], background[1])];
        third += linear[CompositeChannel(p[2], p[3], background[2])];
    }
    sum[0] += Rgb ? third : first;
    sum[1] += g;
    sum[2] += Rgb ? first : third;
}

// The same for grey pixels.
void SumGreyPixels(const uint8_t* row, int64_t from, int64_t to, const uint32_t* linear, uint64_t* sum)
{
    // A grey pixel has three equal channels, so one sum serves for all of them.
    uint64_t v = 0;
    for (const uint8_t* p = row + from; p != row + to; ++p)
        v += linear[*p];
    sum[0] += v;
    sum[1] += v;
    sum[2] += v;
}

// Picks the loop for the row's format once per call, so the format is not tested again for each
// pixel. The range from..to must already be clipped to the picture; nothing below checks it.
void SumPixels(const TPixelRows& rows, const uint8_t* row, int64_t from, int64_t to, const uint32_t* linear,
               uint64_t* sum)
{
    if (rows.Alpha) {
        const TColor bg = ResolveColor(rows.Background);
        if (rows.RedFirst) {
            const uint8_t background[3] = {bg.Red(), bg.Green(), bg.Blue()};
            SumPixelsOver<true>(row, from, to, linear, background, sum);
        } else {
            const uint8_t background[3] = {bg.Blue(), bg.Green(), bg.Red()};
            SumPixelsOver(row, from, to, linear, background, sum);
        }
    } else if (rows.BytesPerPixel == 4)
        rows.RedFirst ? SumPixels<4, true>(row, from, to, linear, sum)
                      : SumPixels<4>(row, from, to, linear, sum);
    else
        rows.RedFirst ? SumPixels<3, true>(row, from, to, linear, sum)
                      : SumPixels<3>(row, from, to, linear, sum);
}

// A place off the picture is black, which agrees with the zero it would add to a block's sum.
// Callers use this for K = 1, where the pixel's colour is returned without a trip through linear
// light and back.
TColor PixelAt(const TPixelRows& rows, int64_t x, int64_t y)
{
    if (x < 0 || y < 0 || x >= rows.Width || y >= rows.Height)
        return clBlack;
    const uint8_t* p = rows.RowAt(int32_t(y)) + x * rows.BytesPerPixel;
    const TColor colour =
        rows.RedFirst ? TColor::FromRgb(p[0], p[1], p[2]) : TColor::FromRgb(p[2], p[1], p[0]);
    return rows.Alpha ? CompositeOver(colour, p[3], rows.Background) : colour;
}

// Opacity is read from the fourth byte, hence the demand for four bytes per pixel with Alpha. A
// missing Row is accepted for an empty picture, because the clipped loops and PixelAt then ask for
// no row.
void CheckRows(const TPixelRows& rows)
{
    if (rows.Width < 0 || rows.Height < 0 || (rows.BytesPerPixel != 3 && rows.BytesPerPixel != 4) ||
        (rows.Alpha && rows.BytesPerPixel != 4) || (rows.Width > 0 && rows.Height > 0 && !rows.Row))
        throw Exception("画素の並びが正しくありません");
}

// K is a divisor throughout this code, so zero has to be stopped here.
void CheckK(int32_t k)
{
    if (k < 1)
        throw Exception("ピクセル/マス " + std::to_string(k) + " は範囲外です (1 以上)");
}

// Rounds down for negative values too, where plain division would round towards zero: 5 gives 2,
// -5 gives -3 and -6 gives -3.
int64_t FloorHalf(int64_t v)
{
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

void CheckFrame(const TCellFrame& frame)
{
    if (frame.N < 1 || frame.N > TTextArtPage::MaxPageLines - 1)
        throw Exception("セル数 " + std::to_string(frame.N) + " は範囲外です (1 から " +
                        std::to_string(TTextArtPage::MaxPageLines - 1) + " まで)");
    CheckK(frame.K);
    // The frame's far edges must be coordinates, as for every frame.
    const int32_t side = CheckedMul(frame.N, frame.K);
    // The results are dropped; the calls are made for their range check alone.
    CheckedAdd(frame.X0, side);
    CheckedAdd(frame.Y0, side);
}

const uint8_t* StridedRow(const void* source, int32_t y)
{
    const auto* rows = static_cast<const TStridedRows*>(source);
    return rows->First + ptrdiff_t(y) * rows->Stride;
}

}  // namespace

// The result carries a pointer to this object, which StridedRow reads at each row request, so the
// object must outlive the rows made from it.
TPixelRows TStridedRows::Rows(int32_t width, int32_t height, int32_t bytesPerPixel) const
{
    return {width, height, bytesPerPixel, StridedRow, this};
}

// Divides a K by K block into at most Width by Height parts, but never into more parts than it has
// pixels on a side. As K is at least the number of parts, each part is at least one pixel wide and
// high, and Expand has no zero area to divide by.
TBlockSplit::TBlockSplit(TBlockGrid grid, int32_t k) : Grid(grid)
{
    if (grid.Width < 1 || grid.Height < 1 || grid.Width > 64 || grid.Height > 64)
        throw Exception("マスの画素の格子が正しくありません");
    CheckK(k);
    PartsX = std::min(k, grid.Width);
    PartsY = std::min(k, grid.Height);
    // Part s starts at the first p with p * R / K = s: ceil(s * K / R).
    const auto edges = [k](int32_t parts) {
        // There is one edge more than parts, the last being k itself. For k = 10 and 4 parts the
        // edges are 0, 3, 5, 8 and 10, so the parts are 3, 2, 3 and 2 pixels wide.
        std::vector<int32_t> e(size_t(parts) + 1);
        for (int32_t s = 0; s <= parts; ++s)
            e[size_t(s)] = int32_t((int64_t(s) * k + parts - 1) / parts);
        return e;
    };
    EdgesX = edges(PartsX);
    EdgesY = edges(PartsY);
}

// Turns one cell's part sums into the Width by Height block, each value divided by its own part's
// area rather than by K*K. The values stay in linear light. When K is smaller than the grid,
// neighbouring grid places share a part: with K = 2 and Width = 8, u from 0 to 3 reads part 0 and
// u from 4 to 7 reads part 1.
void TBlockSplit::Expand(const uint64_t* sums, float* block) const
{
    for (int32_t v = 0; v < Grid.Height; ++v) {
        const int32_t sv = int32_t(int64_t(v) * PartsY / Grid.Height);
        const double rows = EdgesY[size_t(sv) + 1] - EdgesY[size_t(sv)];
        for (int32_t u = 0; u < Grid.Width; ++u) {
            const int32_t su = int32_t(int64_t(u) * PartsX / Grid.Width);
            const double whole = rows * double(EdgesX[size_t(su) + 1] - EdgesX[size_t(su)]) * kLinearOne;
            const uint64_t* part = sums + (size_t(sv) * size_t(PartsX) + size_t(su)) * 3;
            float* out = block + (size_t(v) * size_t(Grid.Width) + size_t(u)) * 3;
            // Sums are blue, green, red; the block red, green, blue.
            out[0] = float(double(part[2]) / whole);
            out[1] = float(double(part[1]) / whole);
            out[2] = float(double(part[0]) / whole);
        }
    }
}

// Fills the block with one colour in the form Expand writes: red, green, blue in linear light. It
// stands in where a cell has no part sums.
void FlatBlock(TColor colour, TBlockGrid grid, float* block)
{
    const TColor c = ResolveColor(colour);
    const uint32_t* linear = LinearTable().data();
    const float rgb[3] = {float(linear[c.Red()] / kLinearOne), float(linear[c.Green()] / kLinearOne),
                          float(linear[c.Blue()] / kLinearOne)};
    const size_t pixels = size_t(grid.Width) * size_t(grid.Height);
    for (size_t p = 0; p < pixels; ++p)
        std::copy(rgb, rgb + 3, block + 3 * p);
}

// Centres the largest frame of n by n cells that fits the picture, with K held between 1 and maxK.
// For 100 by 50 pixels, n = 16 and a large maxK, K is 50 / 16 = 3, the side 48, and the frame
// starts at 26, 1. A 10 by 10 picture gets K = 1 and a frame that starts at -3, -3 and sticks out
// on all sides.
TCellFrame WholePictureFrame(int32_t width, int32_t height, int32_t n, int32_t maxK)
{
    if (n < 1)
        throw Exception("セル数 " + std::to_string(n) + " は範囲外です");
    CheckK(maxK);
    if (width < 0 || height < 0)
        throw Exception("画像の大きさが正しくありません");
    const int32_t k = std::min(std::max(1, std::min(width, height) / n), maxK);
    const int64_t side = int64_t(n) * k;  // at most min(W, H), or n when the picture is smaller
    return {int32_t(FloorHalf(width - side)), int32_t(FloorHalf(height - side)), n, k};
}

TColor AverageBlock(const TPixelRows& rows, int32_t x, int32_t y, int32_t k)
{
    CheckRows(rows);
    CheckK(k);
    if (k == 1)
        return PixelAt(rows, x, y);
    // The block is clipped in 64 bits, since x + k may exceed the 32-bit range. A block wholly
    // outside leaves the sums at zero and comes out black.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + k, rows.Width);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + k, rows.Height);
    uint64_t sum[3] = {};
    if (left < right) {
        const uint32_t* linear = LinearTable().data();
        for (int64_t row = top; row < bottom; ++row)
            SumPixels(rows, rows.RowAt(int32_t(row)), left, right, linear, sum);
    }
    return FromSums(sum, k);
}

// Room is made for a single row of cells; no pixel is read until a cell is asked for.
TCellGrid::TCellGrid(const TPixelRows& rows, const TCellFrame& frame) : rows_(rows), frame_(frame)
{
    CheckRows(rows);
    CheckFrame(frame);
    cells_.resize(size_t(frame.N));
    sums_.resize(size_t(frame.N) * 3);
}

// Here x and y count cells, offset by the frame's origin, not pixels. With X0 = 10 and K = 4, x =
// 12 is column j = 2, which covers pixels 18 to 21.
TColor TCellGrid::Cell(int32_t x, int32_t y)
{
    const int64_t j = int64_t(x) - frame_.X0;
    const int64_t i = int64_t(y) - frame_.Y0;
    if (i >= 0 && i < frame_.N && j >= 0 && j < frame_.N) {
        // Only one row of cells is kept, so reading row by row averages each row once, while
        // jumping between rows sums the pixels again at each change.
        if (i != cachedRow_)
            AverageCellRow(int32_t(i));
        return cells_[size_t(j)];
    }
    // Off the frame: the block the cell would have, if it is a coordinate.
    const int64_t bx = frame_.X0 + j * frame_.K;
    const int64_t by = frame_.Y0 + i * frame_.K;
    if (bx < INT32_MIN || bx > INT32_MAX || by < INT32_MIN || by > INT32_MAX)
        throw EIntOverflow();
    return AverageBlock(rows_, int32_t(bx), int32_t(by), frame_.K);
}

// The function holds a pointer to this grid and changes its cached row, so the grid must stay in
// place while it is used and must not be read from several threads at once.
TReadPixel TCellGrid::ReadPixel()
{
    return [this](int32_t x, int32_t y) { return Cell(x, y); };
}

// The function returned shares split_ and the cached row with this grid. Another call replaces the
// split, so only the function from the latest call should be used.
TReadBlock TCellGrid::ReadBlock(TBlockGrid grid)
{
    split_ = TBlockSplit(grid, frame_.K);
    // With K = 1 a cell is one pixel and has no finer parts, so no part sums are kept and the
    // block is flat.
    blocks_ = frame_.K > 1;
    blockSums_.assign(blocks_ ? size_t(frame_.N) * size_t(split_.PartsX) * size_t(split_.PartsY) * 3 : 0, 0);
    cachedRow_ = -1;  // the row's blocks are summed with it
    return [this, grid](int32_t x, int32_t y, float* block) {
        const int64_t j = int64_t(x) - frame_.X0;
        const int64_t i = int64_t(y) - frame_.Y0;
        // This call must come before blockSums_ is read: it is what loads the part sums of row i
        // when another row is cached.
        const TColor colour = Cell(x, y);
        if (!blocks_ || i < 0 || i >= frame_.N || j < 0 || j >= frame_.N) {
            FlatBlock(colour, grid, block);
            return;
        }
        const size_t partSums = size_t(split_.PartsX) * size_t(split_.PartsY) * 3;
        split_.Expand(&blockSums_[size_t(j) * partSums], block);
    };
}

// Averages one row of cells by walking the picture rows it covers once each and giving every cell
// its stretch of the row. Cells that miss the picture keep zero sums and become black.
void TCellGrid::AverageCellRow(int32_t i)
{
    const int32_t n = frame_.N;
    const int64_t k = frame_.K;
    const int64_t top = frame_.Y0 + i * k;
    cachedRow_ = -1;  // until this row is complete
    if (k == 1) {
        for (int32_t j = 0; j < n; ++j)
            cells_[size_t(j)] = PixelAt(rows_, frame_.X0 + int64_t(j), top);
        cachedRow_ = i;
        return;
    }

    std::fill(sums_.begin(), sums_.end(), 0);
    const int64_t firstRow = std::max<int64_t>(top, 0);
    const int64_t endRow = std::min<int64_t>(top + k, rows_.Height);
    // Only the cells that reach into the picture have pixels to add.
    const int64_t firstCell = std::max<int64_t>(0, -int64_t(frame_.X0) / k);
    const uint32_t* linear = LinearTable().data();
    if (blocks_) {
        SumBlockRow(top, firstRow, endRow, firstCell, linear);
        for (int32_t j = 0; j < n; ++j)
            cells_[size_t(j)] = FromSums(&sums_[size_t(j) * 3], frame_.K);
        cachedRow_ = i;
        return;
    }
    for (int64_t y = firstRow; y < endRow; ++y) {
        const uint8_t* row = rows_.RowAt(int32_t(y));
        // For X0 = -10 and K = 4 firstCell is 10 / 4 = 2: cells 0 and 1 end before column 0, while
        // cell 2 covers columns -2 to 1.
        for (int64_t j = firstCell; j < n; ++j) {
            const int64_t left = frame_.X0 + j * k;
            // Later cells start further right still, so none of them can reach the picture.
            if (left >= rows_.Width)
                break;
            const int64_t from = std::max<int64_t>(left, 0);
            const int64_t to = std::min<int64_t>(left + k, rows_.Width);
            if (from < to)
                SumPixels(rows_, row, from, to, linear, &sums_[size_t(j) * 3]);
        }
    }
    for (int32_t j = 0; j < n; ++j)
        cells_[size_t(j)] = FromSums(&sums_[size_t(j) * 3], frame_.K);
    cachedRow_ = i;
}

// Fills the part sums of one row of cells, then adds them up into sums_, which AverageCellRow has
// cleared. In that last step p % 3 is the channel, because each part holds three sums in a row.
void TCellGrid::SumBlockRow(int64_t top, int64_t firstRow, int64_t endRow, int64_t firstCell,
                            const uint32_t* linear)
{
    std::fill(blockSums_.begin(), blockSums_.end(), 0);
    const int64_t k = frame_.K;
    const size_t partsX = size_t(split_.PartsX);
    const size_t partSums = partsX * size_t(split_.PartsY) * 3;
    int32_t sy = 0;
    for (int64_t y = firstRow; y < endRow; ++y) {
        // y only rises, so sy never has to go back. A frame that begins above the picture may
        // start in a later part: with edges 0, 3, 5, 8, 10 and top = -4, row 0 lies 4 rows into
        // the cell, in part 1. The last edge is K, which y - top never reaches, so sy stays in
        // range.
        while (y - top >= split_.EdgesY[size_t(sy) + 1])
            ++sy;
        const uint8_t* row = rows_.RowAt(int32_t(y));
        for (int64_t j = firstCell; j < frame_.N; ++j) {
            const int64_t left = frame_.X0 + j * k;
            if (left >= rows_.Width)
                break;
            // Sums are laid out by cell, then part row, then part column, then channel.
            uint64_t* parts = &blockSums_[size_t(j) * partSums + size_t(sy) * partsX * 3];
            for (size_t sx = 0; sx < partsX; ++sx) {
                const int64_t from = std::max<int64_t>(left + split_.EdgesX[sx], 0);
                const int64_t to = std::min<int64_t>(left + split_.EdgesX[sx + 1], rows_.Width);
                if (from < to)
                    SumPixels(rows_, row, from, to, linear, parts + sx * 3);
            }
        }
    }
    // The cells' sums are their parts' sums: the same integers, so the same
    // averages as without the blocks.
    for (size_t j = 0; j < size_t(frame_.N); ++j)
        for (size_t p = 0; p < partSums; ++p)
            sums_[j * 3 + p % 3] += blockSums_[j * partSums + p];
}

// Works out in advance which picture rows and which cell columns can contribute, so that AddRow
// can pass over the rest. A frame beside the picture gives empty ranges, and its cells stay black.
TCellSums::TCellSums(int32_t width, int32_t height, const TCellFrame& frame) : width_(width), frame_(frame)
{
    if (width < 0 || height < 0)
        throw Exception("画像の大きさが正しくありません");
    CheckFrame(frame);
    const int64_t side = int64_t(frame.N) * frame.K;
    firstRow_ = int32_t(std::clamp<int64_t>(frame.Y0, 0, height));
    // The lower bound firstRow_ keeps the range from turning negative when the frame lies wholly
    // above the picture.
    endRow_ = int32_t(std::clamp<int64_t>(int64_t(frame.Y0) + side, firstRow_, height));
    // Cell j covers columns [X0 + j*K, X0 + (j+1)*K).
    const auto cellOf = [&](int64_t x) { return std::clamp<int64_t>((x - frame.X0) / frame.K, 0, frame.N); };
    firstCell_ = int32_t(frame.X0 >= 0 ? 0 : cellOf(0));
    // Adding K - 1 rounds up, so a cell partly inside the picture is included: with X0 = 0, K = 4
    // and width 10, (10 + 3) / 4 = 3, giving cells 0 to 2.
    endCell_ = int32_t(std::max<int64_t>(firstCell_, cellOf(int64_t(width) + frame.K - 1)));
    sums_.assign(size_t(frame.N) * size_t(frame.N) * 3, 0);
}

// With EndColumn, gives the picture columns the frame touches; a caller need supply no others to
// AddRow.
int32_t TCellSums::FirstColumn() const
{
    return int32_t(std::clamp<int64_t>(frame_.X0, 0, width_));
}

int32_t TCellSums::EndColumn() const
{
    return int32_t(
        std::clamp<int64_t>(int64_t(frame_.X0) + int64_t(frame_.N) * frame_.K, FirstColumn(), width_));
}

// Adds one picture row to the cells it crosses. Rows may come in any order and those outside the
// frame are ignored, but a row given twice counts twice. The first pixel passed is picture column
// firstColumn, and the data must reach as far as EndColumn.
void TCellSums::AddRow(int32_t y, const uint8_t* pixels, TLayout layout, int32_t firstColumn)
{
    if (y < firstRow_ || y >= endRow_)
        return;
    // The pixels may start left of the frame's first column but not right of it, or the offsets
    // below would be negative. Where the frame touches no column, the start does not matter.
    if (firstColumn < 0 || (firstColumn > FirstColumn() && FirstColumn() < EndColumn()))
        throw Exception("画素の並びが正しくありません");
    const int64_t k = frame_.K;
    // firstRow_ and endRow_ have already bounded y, so i is between 0 and N - 1.
    const int64_t i = (int64_t(y) - frame_.Y0) / k;
    uint64_t* const rowSums = &sums_[size_t(i) * size_t(frame_.N) * 3];
    const uint32_t* linear = LinearTable().data();
    if (blocks_) {
        AddBlockRow(y, i, pixels, layout, firstColumn, linear);
        return;
    }
    for (int64_t j = firstCell_; j < endCell_; ++j) {
        const int64_t left = frame_.X0 + j * k;
        const int64_t from = std::max<int64_t>(left, 0);
        const int64_t to = std::min<int64_t>(left + k, width_);
        if (from >= to)
            continue;
        if (layout == TLayout::Rgb)
            SumPixels<3, true>(pixels, from - firstColumn, to - firstColumn, linear, rowSums + j * 3);
        else
            SumGreyPixels(pixels, from - firstColumn, to - firstColumn, linear, rowSums + j * 3);
    }
}

void TCellSums::AddBlockRow(int32_t y, int64_t i, const uint8_t* pixels, TLayout layout, int32_t firstColumn,
                            const uint32_t* linear)
{
    const int64_t k = frame_.K;
    const int64_t inCell = int64_t(y) - frame_.Y0 - i * k;
    int32_t sy = 0;
    // The search starts again for each row, since rows need not arrive in order.
    while (inCell >= split_.EdgesY[size_t(sy) + 1])
        ++sy;
    const size_t partsX = size_t(split_.PartsX);
    const size_t partSums = partsX * size_t(split_.PartsY) * 3;
    uint64_t* const rowSums = &sums_[size_t(i) * size_t(frame_.N) * 3];
    for (int64_t j = firstCell_; j < endCell_; ++j) {
        const int64_t left = frame_.X0 + j * k;
        uint64_t* parts =
            &blockSums_[(size_t(i) * size_t(frame_.N) + size_t(j)) * partSums + size_t(sy) * partsX * 3];
        for (size_t sx = 0; sx < partsX; ++sx) {
            const int64_t from = std::max<int64_t>(left + split_.EdgesX[sx], 0);
            const int64_t to = std::min<int64_t>(left + split_.EdgesX[sx + 1], width_);
            if (from >= to)
                continue;
            // The stretch is summed once and added to both its part and its cell, so a cell's
            // total always equals the sum of its parts.
            uint64_t part[3] = {};
            if (layout == TLayout::Rgb)
                SumPixels<3, true>(pixels, from - firstColumn, to - firstColumn, linear, part);
            else
                SumGreyPixels(pixels, from - firstColumn, to - firstColumn, linear, part);
            for (size_t c = 0; c < 3; ++c) {
                parts[sx * 3 + c] += part[c];
                rowSums[j * 3 + c] += part[c];
            }
        }
    }
}

// Merges sums gathered separately, for instance from different bands of one picture. Each picture
// row must have gone to only one of the two, and both need the same KeepBlocks grid. The
// comparison comes before the first addition, so a mismatch leaves this object unchanged.
void TCellSums::Add(const TCellSums& other)
{
    if (other.frame_ != frame_ || other.width_ != width_ || other.sums_.size() != sums_.size() ||
        other.blocks_ != blocks_ || other.blockSums_.size() != blockSums_.size())
        throw Exception("画素の並びが正しくありません");
    for (size_t s = 0; s < sums_.size(); ++s)
        sums_[s] += other.sums_[s];
    for (size_t s = 0; s < blockSums_.size(); ++s)
        blockSums_[s] += other.blockSums_[s];
}

// Call this before the first AddRow: the part sums start from zero here, while rows already added
// stay in sums_ alone. Memory grows with the whole frame: N = 100 with 8 by 8 parts takes 100 *
// 100 * 64 * 3 = 1,920,000 sums of 8 bytes.
void TCellSums::KeepBlocks(TBlockGrid grid)
{
    split_ = TBlockSplit(grid, frame_.K);
    blocks_ = frame_.K > 1;
    blockSums_.assign(
        blocks_ ? size_t(frame_.N) * size_t(frame_.N) * size_t(split_.PartsX) * size_t(split_.PartsY) * 3 : 0,
        0);
}

void TCellSums::Block(int32_t j, int32_t i, float* block) const
{
    // Cell also checks j and i, so it must run before they index the part sums, even when its
    // colour goes unused.
    const TColor colour = Cell(j, i);
    if (!blocks_) {
        FlatBlock(colour, split_.Grid, block);
        return;
    }
    const size_t partSums = size_t(split_.PartsX) * size_t(split_.PartsY) * 3;
    split_.Expand(&blockSums_[(size_t(i) * size_t(frame_.N) + size_t(j)) * partSums], block);
}

// Takes a column and row within the frame, starting at 0, unlike TCellGrid::Cell, and refuses
// others. Read before all rows are in, the pixels still to come count as black.
TColor TCellSums::Cell(int32_t j, int32_t i) const
{
    if (j < 0 || i < 0 || j >= frame_.N || i >= frame_.N)
        throw Exception("枠の外のマスです");
    return FromSums(&sums_[(size_t(i) * size_t(frame_.N) + size_t(j)) * 3], frame_.K);
}
