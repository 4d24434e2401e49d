// The cells that the export reads from the image view: the engine's cells
// of the frame (engine/FrameCells.h) over the view's bitmap, read in place.
#pragma once

#include "platform/GuiOnly.h"

#include <cstdint>
#include <optional>

#include "engine/CellAverage.h"
#include "engine/FrameCells.h"
#include "engine/TextArtPage.h"

class TBitmap;
class TImage;

// The bitmap's pixel rows, top row first whether the bitmap keeps them
// top-down or bottom-up, read in place, with their opacity when the picture
// has transparency. Must outlive the TPixelRows it gives, and the bitmap
// must keep its pixels meanwhile.
class TBitmapRows {
public:
    explicit TBitmapRows(const TBitmap& bitmap);
    TBitmapRows(const TBitmapRows&) = delete;
    TBitmapRows& operator=(const TBitmapRows&) = delete;

    TPixelRows Rows() const
    {
        TPixelRows rows = strided_.Rows(width_, height_, bytesPerPixel_);
        rows.Alpha = alpha_;
        return rows;
    }

private:
    TStridedRows strided_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bytesPerPixel_ = 3;
    bool alpha_ = false;
};

// The pixel operation of one export over the frame. The canvas is first
// touched at the first read, as a plain pixel read touches it: a view
// without a picture then takes its white bitmap, and a picture that is not
// a bitmap raises its error there, inside the build. Then the cells are the
// frame's over the bitmap (transparent pixels over the page's background).
// The view and this object must outlive the operation ReadPixel() gives.
class TCanvasCells {
public:
    TCanvasCells(TImage& image, const TCellFrame& frame, TColor background);
    TCanvasCells(const TCanvasCells&) = delete;
    TCanvasCells& operator=(const TCanvasCells&) = delete;

    TReadPixel ReadPixel();
    // The cells' blocks in the grid (字形を選ぶ), summed with the cells: asked
    // for before the first read.
    TReadBlock ReadBlock(TBlockGrid grid);

private:
    TColor Cell(int32_t x, int32_t y);

    TImage& image_;
    TCellFrame frame_;
    TColor background_;
    std::optional<TBitmapRows> rows_;
    std::optional<TFrameCells> cells_;
    std::optional<TBlockGrid> blockGrid_;
    TReadBlock gridBlocks_;
};
