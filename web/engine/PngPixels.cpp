/*
 * Decodes a PNG held in memory into blue, green, red and opacity bytes. DecodePng owns libpng's
 * structures and the buffers and works in two steps: ReadHeader fixes the row layout, then, once
 * the size has passed its checks, ReadRows fills the rows, which are finally converted. libpng
 * takes its input through ReadData and reports errors through Fail, which jumps back into the
 * running step; that step returns Damaged and DecodePng raises the exception.
 */
#include "web/engine/PngPixels.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

#include "platform/Exceptions.h"
#include "platform/MemoryGuard.h"
#include "platform/PixelLimit.h"

namespace {

// The input and libpng's position in it; at never exceeds size.
struct TReader {
    const uint8_t* data;
    uint32_t size;
    uint32_t at;
};

void ReadData(png_structp png, png_bytep out, png_size_t count)
{
    auto* r = static_cast<TReader*>(png_get_io_ptr(png));
    // Compared with the bytes left, since at + count could wrap. png_error does not return, so the
    // copy runs only when enough bytes remain.
    if (count > r->size - r->at)
        png_error(png, "read past end");
    std::memcpy(out, r->data + r->at, count);
    r->at += uint32_t(count);
}

// libpng says nothing on standard error: a failure is the load's message.
void Quiet(png_structp, png_const_charp)
{
}
// libpng requires that its error handler never return, hence the jump.
void Fail(png_structp png, png_const_charp)
{
    std::longjmp(png_jmpbuf(png), 1);
}

// A 16-bit sample as Qt brings it to 8 bits.
inline uint8_t Div257(uint32_t x)
{
    // Rounds instead of just dropping the low byte: 0x00FF gives (255 - 0 + 128) >> 8 = 1, and
    // 0xFFFF gives (65535 - 255 + 128) >> 8 = 255.
    return uint8_t((x - (x >> 8) + 0x80) >> 8);
}

enum class TStep { Ok, Damaged };

// The libpng parts, with nothing that has a destructor alive across their
// jumps: the caller owns every buffer.
TStep ReadHeader(png_structp png, png_infop info, TReader& reader, TPngPixels& out, int& depth)
{
    // Each step sets its own jump target, because jumping into a function that has already
    // returned is undefined.
    if (setjmp(png_jmpbuf(png)))
        return TStep::Damaged;
    png_set_read_fn(png, &reader, ReadData);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    png_set_expand(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    // Must follow the transformations requested above: from here on the depth, channels and row
    // size describe the converted rows, not the stored ones.
    png_read_update_info(png, info);
    depth = png_get_bit_depth(png, info);
    const int channels = png_get_channels(png, info);
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || (channels != 3 && channels != 4))
        return TStep::Damaged;
    out.width = int32_t(width);
    out.height = int32_t(height);
    // For now this means that a fourth channel exists; DecodePng narrows it after seeing the
    // pixels.
    out.alpha = channels == 4;
    // The caller checks the size before it allocates the rows.
    return png_get_rowbytes(png, info) == 0 ? TStep::Damaged : TStep::Ok;
}

TStep ReadRows(png_structp png, png_infop info, std::vector<png_bytep>& pointers)
{
    if (setjmp(png_jmpbuf(png)))
        return TStep::Damaged;
    png_read_image(png, pointers.data());
    // Reads on to the closing chunk, so a file cut off after its last row counts as damaged too.
    png_read_end(png, info);
    return TStep::Ok;
}

}  // namespace

TPngPixels DecodePng(const uint8_t* data, uint32_t size)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        throw EInvalidGraphic::InvalidBitmap();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (!png)
        throw EOutOfMemory();
    png_infop info = png_create_info_struct(png);
    // Holds the addresses of both pointers and stands before the check of info, so every later
    // exit, by return or exception, frees whatever was created.
    struct TFree {
        png_structp* png;
        png_infop* info;
        ~TFree() { png_destroy_read_struct(png, info, nullptr); }
    } free{&png, &info};
    if (!info)
        throw EOutOfMemory();
    // No limit of libpng's own on the size: the memory guard and the pixel
    // limit decide, as on the desktop.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);

    TReader reader{data, size, 0};
    TPngPixels out;
    std::vector<uint8_t> rows;
    std::vector<png_bytep> pointers;
    int depth = 8;
    if (ReadHeader(png, info, reader, out, depth) != TStep::Ok)
        throw EInvalidGraphic::InvalidBitmap();
    const size_t rowBytes = png_get_rowbytes(png, info);
    // Rows and pixels exist at the same time, so both are counted: 1000 by 1000 in three 8-bit
    // channels needs 3,000,000 + 4,000,000 bytes. The 64-bit operands keep the products from
    // wrapping where size_t has 32 bits.
    EnsureMemoryFor(uint64_t(rowBytes) * uint64_t(out.height) +
                    uint64_t(out.width) * uint64_t(out.height) * 4);
    EnsurePixelsWithinLimit(uint64_t(out.width), uint64_t(out.height));
    rows.resize(rowBytes * size_t(out.height));
    pointers.resize(size_t(out.height));
    for (int32_t y = 0; y < out.height; ++y)
        pointers[size_t(y)] = rows.data() + rowBytes * size_t(y);
    if (ReadRows(png, info, pointers) != TStep::Ok)
        throw EInvalidGraphic::InvalidBitmap();

    const int channels = out.alpha ? 4 : 3;
    const bool wide = depth == 16;
    out.pixels.resize(size_t(out.width) * size_t(out.height) * 4);
    bool translucent = false;
    for (int32_t y = 0; y < out.height; ++y) {
        const uint8_t* s = pointers[size_t(y)];
        uint8_t* d = out.pixels.data() + size_t(y) * size_t(out.width) * 4;
        for (int32_t x = 0; x < out.width; ++x, d += 4) {
            // Opacity starts at 255 for pictures without a fourth channel. Wide samples are stored
            // high byte first.
            uint8_t v[4] = {0, 0, 0, 255};
            for (int c = 0; c < channels; ++c, s += wide ? 2 : 1)
                v[c] = wide ? Div257(uint32_t(s[0]) << 8 | s[1]) : s[0];
            d[0] = v[2];
            d[1] = v[1];
            d[2] = v[0];
            d[3] = v[3];
            translucent |= v[3] != 255;
        }
    }
    // A fourth channel that is 255 throughout leaves the picture marked opaque.
    out.alpha = translucent;
    return out;
}
