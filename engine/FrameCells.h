// The cells of a frame over a picture held whole, the one way that every
// front end reads a page's cells from its picture: the window's save, copy
// and preview, the command line's whole-picture way and the web page's
// engine. (The command line's streamed way sums the decoder's rows to the
// same cells with TCellSums, engine/CellAverage.h.) The frame that 全体
// gives is WholePictureFrame, also there.
#pragma once

#include "engine/CellAverage.h"
#include "engine/Color.h"
#include "engine/TextArtPage.h"

// The cells of `frame` over the picture whose rows are `rows` (its own
// Background aside: the page's background is given here), read as the page
// builder asks for them: BuildExportPage(inputs, cells.ReadPixel(), ...)
// with the inputs' origin and N those of the frame; the builder asks for
// (X0 + j, Y0 + i) and gets cell (j, i). At K = 1 a cell is the picture's
// own pixel, at K pixels a side the linear-light average of the K x K
// block; transparent pixels count composited over the background, pixels
// off the picture black. A frame with N outside 1..99, K below 1 or a far
// edge outside the 32-bit range raises here, before anything is read. The
// picture's rows must outlive this object, and this object the operation
// that ReadPixel gives.
class TFrameCells {
public:
    TFrameCells(const TPixelRows& rows, const TCellFrame& frame, TColor background);
    TFrameCells(const TFrameCells&) = delete;
    TFrameCells& operator=(const TFrameCells&) = delete;

    const TCellFrame& Frame() const { return frame_; }
    // Cell (j, i) of the frame, 0 <= j, i < N.
    TColor Cell(int32_t j, int32_t i) { return Read(frame_.X0 + j, frame_.Y0 + i); }
    // What the page builder reads at (x, y): the cell (x - X0, y - Y0).
    TColor Read(int32_t x, int32_t y) { return grid_.Cell(x, y); }
    TReadPixel ReadPixel();
    // The cells' blocks in the grid (字形を選ぶ), summed in the same pass.
    TReadBlock ReadBlock(TBlockGrid grid) { return grid_.ReadBlock(grid); }

private:
    static TPixelRows Over(TPixelRows rows, TColor background)
    {
        rows.Background = background;
        return rows;
    }

    TCellFrame frame_;
    TCellGrid grid_;
};
