/*
 * Holds decoded pixels in one tightly packed layout and hands them on in three ways: as row
 * descriptors for the cell sums, turned upright, or as an RGBA view reduced for display. A buffer
 * has to be sized before rows are written into it, since the turning code writes straight to
 * computed offsets. Row descriptors and full-size views of four-byte pictures point into the
 * picture's own buffer rather than copying it, so they depend on its lifetime.
 */
#include "web/engine/WebPicture.h"

#include <algorithm>
#include <cstring>

#include "engine/MemoryGuard.h"
#include "engine/PixelLimit.h"

namespace {

const uint8_t* PictureRow(const void* source, int32_t y)
{
    return static_cast<const TWebPicture*>(source)->Row(y);
}

}  // namespace

TPixelRows TWebPicture::Rows() const
{
    TPixelRows rows;
    rows.Width = width;
    rows.Height = height;
    rows.BytesPerPixel = bytesPerPixel;
    rows.Row = PictureRow;
    rows.Source = this;
    // Opacity counts only when there is a fourth byte to read it from; a three-byte picture is
    // opaque here whatever its flag says.
    rows.Alpha = alpha && bytesPerPixel == 4;
    rows.RedFirst = true;
    return rows;
}

void AllocatePicture(TWebPicture& picture, int32_t width, int32_t height, int32_t bytesPerPixel)
{
    EnsurePixelsWithinLimit(uint64_t(std::max(width, 0)), uint64_t(std::max(height, 0)));
    const uint64_t bytes =
        uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * uint64_t(bytesPerPixel);
    EnsureMemoryFor(bytes);
    // Filled aside and moved in last, so a failed allocation throws before any field of the
    // picture has changed.
    std::vector<uint8_t> pixels;
    pixels.resize(size_t(bytes));
    picture.width = width;
    picture.height = height;
    picture.bytesPerPixel = bytesPerPixel;
    picture.alpha = false;
    picture.pixels = std::move(pixels);
}

void PutRowUpright(TOrientation orientation, const uint8_t* row, int32_t y, int32_t width, int32_t height,
                   int32_t bpp, TWebPicture& upright)
{
    if (width <= 0)
        return;
    // Along a stored row the upright place moves by a fixed step.
    const TGridSize stored{width, height};
    const TGridPoint first = StoredToOriented({0, y}, stored, orientation);
    // A row one pixel wide has no neighbour to measure, so both points coincide and the step is 0;
    // the loop below then runs just once and never uses it.
    const TGridPoint second = StoredToOriented({width > 1 ? 1 : 0, y}, stored, orientation);
    const ptrdiff_t pixel = bpp;
    const ptrdiff_t line = ptrdiff_t(upright.width) * bpp;
    // In bytes, and negative when the row runs leftwards or upwards. Example: a 3 x 2 picture of 4
    // bytes a pixel turned a quarter clockwise is 2 wide, so a line is 8 bytes; (0,0) lands on
    // (1,0) and (1,0) on (1,1), giving 0 * 4 + 1 * 8 = 8, straight down the right column.
    const ptrdiff_t step = (second.x - first.x) * pixel + (second.y - first.y) * line;
    uint8_t* d = upright.pixels.data() + first.y * line + first.x * pixel;
    if (step == pixel) {
        std::memcpy(d, row, size_t(width) * size_t(bpp));
        return;
    }
    for (int32_t x = 0; x < width; ++x, row += bpp, d += step)
        std::memcpy(d, row, size_t(bpp));
}

TWebPicture Upright(TWebPicture stored, TOrientation orientation)
{
    if (orientation == TOrientation::Stored)
        return stored;
    TWebPicture up;
    const TGridSize side = OrientedSize({stored.width, stored.height}, orientation);
    up.width = side.width;
    up.height = side.height;
    up.bytesPerPixel = stored.bytesPerPixel;
    up.alpha = stored.alpha;
    // Turning at most swaps the sides, so the byte count stays the same; both buffers exist at
    // once until the return.
    EnsureMemoryFor(stored.pixels.size());
    up.pixels.resize(stored.pixels.size());
    for (int32_t y = 0; y < stored.height; ++y)
        PutRowUpright(orientation, stored.Row(y), y, stored.width, stored.height, stored.bytesPerPixel, up);
    return up;
}

TWebView ViewOf(const std::shared_ptr<const TWebPicture>& picture, int32_t longest)
{
    const TWebPicture& p = *picture;
    const int32_t w = p.width, h = p.height, bpp = p.bytesPerPixel;
    const int64_t most = std::max<int64_t>(1, longest);
    // Division rounded up, in 64 bits so the addition cannot overflow. With `longest` 1000, a side
    // of 4000 gives 4999 / 1000 = 4, and 4001 gives 5000 / 1000 = 5. A `longest` below 1 counts as
    // 1.
    const int32_t f = int32_t(std::max<int64_t>(1, (std::max<int64_t>(w, h) + most - 1) / most));
    TWebView view;
    if (f == 1) {
        view.width = w;
        view.height = h;
        if (bpp == 4) {
            // Keeps the pixels alive while `rgba` points into them, even if the caller drops its
            // picture.
            view.shared = picture;
            view.rgba = p.pixels.data();
            return view;
        }
        EnsureMemoryFor(uint64_t(w) * uint64_t(h) * 4);
        view.own.resize(size_t(w) * size_t(h) * 4);
        const uint8_t* s = p.pixels.data();
        uint8_t* d = view.own.data();
        for (size_t i = 0, count = size_t(w) * size_t(h); i < count; ++i, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
        view.rgba = view.own.data();
        return view;
    }
    // Made here, a row at a time, so that the page never handles the whole
    // picture only to show it smaller.
    const int32_t vw = (w + f - 1) / f, vh = (h + f - 1) / f;
    view.width = vw;
    view.height = vh;
    view.own.resize(size_t(vw) * size_t(vh) * 4);
    std::vector<uint32_t> sums(size_t(vw) * 4);
    for (int32_t vy = 0; vy < vh; ++vy) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int32_t y0 = vy * f, y1 = std::min(h, y0 + f);
        for (int32_t y = y0; y < y1; ++y) {
            // Runs on through the whole row without being reset per square, as the squares follow
            // one another without gaps.
            const uint8_t* s = p.Row(y);
            for (int32_t vx = 0; vx < vw; ++vx) {
                uint32_t r = 0, g = 0, b = 0, a = 0;
                for (int32_t x = vx * f, x1 = std::min(w, x + f); x < x1; ++x, s += bpp) {
                    r += s[0];
                    g += s[1];
                    b += s[2];
                    a += bpp == 4 ? s[3] : 255u;
                }
                uint32_t* t = &sums[size_t(vx) * 4];
                t[0] += r;
                t[1] += g;
                t[2] += b;
                t[3] += a;
            }
        }
        uint8_t* d = view.own.data() + size_t(vy) * size_t(vw) * 4;
        for (int32_t vx = 0; vx < vw; ++vx) {
            // Squares cut off by the right or bottom edge divide by the pixels they really have:
            // at width 10 and f 4 the third covers min(10, 12) - 8 = 2 columns. Adding half the
            // count rounds to nearest.
            const uint32_t count = uint32_t(y1 - y0) * uint32_t(std::min(w, vx * f + f) - vx * f);
            for (int c = 0; c < 4; ++c)
                d[size_t(vx) * 4 + size_t(c)] =
                    uint8_t((sums[size_t(vx) * 4 + size_t(c)] + count / 2) / count);
        }
    }
    view.rgba = view.own.data();
    return view;
}
