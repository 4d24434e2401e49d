// The picture the web page's engine holds, and its view. One channel order
// from decode to sums: red, green, blue, the JPEG library's rows and the
// browser's pixels, which the cell sums read as they are (RedFirst); a
// picture with four bytes a pixel has its opacity last, the order of the
// view's ImageData, so a full-size view of it is the picture's own bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/CellAverage.h"
#include "engine/Color.h"
#include "engine/Orientation.h"

struct TWebPicture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 4;    // 3 (an opaque JPEG or BMP: a quarter less to fill) or 4
    bool alpha = false;           // opacity below 255 somewhere: composited over the background
    std::vector<uint8_t> pixels;  // rows top-down, without padding

    uint8_t* Row(int32_t y) { return pixels.data() + size_t(y) * size_t(width) * size_t(bytesPerPixel); }
    const uint8_t* Row(int32_t y) const
    {
        return pixels.data() + size_t(y) * size_t(width) * size_t(bytesPerPixel);
    }
    // The rows as the cell sums read them (TFrameCells gives the
    // background). Valid while the picture is.
    TPixelRows Rows() const;
};

// Makes room for a width x height picture of bytesPerPixel bytes, its
// pixels zero: the pixel limit first, then the memory guard, as the
// desktop's readers meet them. Raises EPictureTooLarge or EOutOfMemory,
// the picture then as it was.
void AllocatePicture(TWebPicture& picture, int32_t width, int32_t height, int32_t bytesPerPixel);

// Copies stored row y of a width x height picture of bpp bytes a pixel to
// where it lies once turned upright (engine/Orientation.h) in `upright`,
// whose sides are those turned.
void PutRowUpright(TOrientation orientation, const uint8_t* row, int32_t y, int32_t width, int32_t height,
                   int32_t bpp, TWebPicture& upright);

// The picture turned upright; the stored one itself when it is.
TWebPicture Upright(TWebPicture stored, TOrientation orientation);

// The picture as the page's view draws it: red, green, blue, opacity per
// pixel. Below full size each pixel is the average of a square of f x f
// pixels of the picture (fewer at the right and bottom edges), f the least
// whole number that brings the longer side to at most `longest`; at full
// size a picture of four bytes a pixel is its own view, held (shared) for as
// long as the view is.
struct TWebView {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* rgba = nullptr;
    std::vector<uint8_t> own;
    std::shared_ptr<const TWebPicture> shared;
};
TWebView ViewOf(const std::shared_ptr<const TWebPicture>& picture, int32_t longest);
