#include "app/CanvasCells.h"

#include <QImage>
#include <QtEndian>

#include "engine/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Image.h"

// A 32-bit pixel (0xAARRGGBB) lies in memory as blue, green, red, then unused
// or the opacity.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "32-bit pixels are read as blue, green, red bytes");

TBitmapRows::TBitmapRows(const TBitmap& bitmap)
{
    const QImage& image = bitmap.Image();
    if (image.isNull())
        return;  // an empty bitmap: no rows
    if (image.format() == QImage::Format_BGR888)
        bytesPerPixel_ = 3;
    else if (image.format() == QImage::Format_RGB32)
        bytesPerPixel_ = 4;
    else if (image.format() == QImage::Format_ARGB32) {
        bytesPerPixel_ = 4;
        alpha_ = true;
    } else
        throw Exception("画素の並びが正しくありません");
    width_ = image.width();
    height_ = image.height();
    // Rows kept bottom-up: the picture's top row is the image's last.
    const ptrdiff_t stride = image.bytesPerLine();
    strided_ = bitmap.BottomUp() ? TStridedRows{image.constScanLine(height_ - 1), -stride}
                                 : TStridedRows{image.constScanLine(0), stride};
}

TCanvasCells::TCanvasCells(TImage& image, const TCellFrame& frame, TColor background)
    : image_(image), frame_(frame), background_(background)
{
}

TReadPixel TCanvasCells::ReadPixel()
{
    return [this](int32_t x, int32_t y) { return Cell(x, y); };
}

TReadBlock TCanvasCells::ReadBlock(TBlockGrid grid)
{
    blockGrid_ = grid;
    return [this, grid](int32_t x, int32_t y, float* block) {
        const TColor colour = Cell(x, y);
        if (gridBlocks_)
            gridBlocks_(x, y, block);
        else
            FlatBlock(colour, grid, block);
    };
}

TColor TCanvasCells::Cell(int32_t x, int32_t y)
{
    if (!cells_) {
        // The first read makes the canvas what a plain read would: the view's
        // white bitmap when it had no picture, or the error of a picture that
        // is not a bitmap. Afterwards the picture is a bitmap.
        image_.CanvasPixel(frame_.X0, frame_.Y0);
        const auto* bitmap = dynamic_cast<const TBitmap*>(image_.Picture().Graphic());
        if (!bitmap)
            throw EInvalidGraphicOperation::NoBitmap();
        rows_.emplace(*bitmap);
        cells_.emplace(rows_->Rows(), frame_, background_);
        if (blockGrid_)
            gridBlocks_ = cells_->ReadBlock(*blockGrid_);
    }
    return cells_->Read(x, y);
}
