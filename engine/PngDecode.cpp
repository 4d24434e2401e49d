#include "engine/PngDecode.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

#include "engine/ByteReader.h"
#include "engine/Exceptions.h"
#include "engine/MemoryGuard.h"
#include "engine/PixelLimit.h"
#include "engine/Streams.h"

namespace {

// A part of the file, counted from its start.
struct TSegment {
    int64_t from = 0;
    int64_t size = 0;
};

uint32_t BigEndian32(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// Walks the chunks and gives the parts of the file that libpng is to read:
// the signature and the chunks that decide the pixels, in their order and
// with their own lengths and checksums. Those are the critical chunks
// (IHDR, PLTE, IDAT, IEND, and any other critical one, which libpng
// refuses) and tRNS. Image data split by other chunks is damage, as libpng
// reads the data as one run, so that libpng never reads where the whole file
// would not.
std::vector<TSegment> PixelChunks(TByteReader& input)
{
    static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t first[8];
    if (!input.ReadAt(0, first, 8) || std::memcmp(first, signature, 8) != 0)
        throw EInvalidGraphic::InvalidBitmap();
    std::vector<TSegment> kept{{0, 8}};
    const int64_t end = input.Size();
    enum class TData { Before, Within, After } data = TData::Before;
    for (int64_t at = 8; at < end;) {
        uint8_t header[8];
        if (!input.ReadAt(at, header, 8))
            throw EInvalidGraphic::InvalidBitmap();
        const uint32_t length = BigEndian32(header);
        const char* type = reinterpret_cast<const char*>(header + 4);
        for (int i = 0; i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                throw EInvalidGraphic::InvalidBitmap();
        auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
        // The length, the type, the data and the checksum.
        const int64_t size = int64_t(length) + 12;
        if (length > 0x7FFFFFFF || size > end - at || (at == 8) != is("IHDR"))
            throw EInvalidGraphic::InvalidBitmap();
        if (is("IDAT")) {
            if (data == TData::After)
                throw EInvalidGraphic::InvalidBitmap();
            data = TData::Within;
        } else if (data == TData::Within) {
            data = TData::After;
        }
        if ((type[0] >= 'A' && type[0] <= 'Z') || is("tRNS")) {
            if (kept.back().from + kept.back().size == at)
                kept.back().size += size;
            else
                kept.push_back({at, size});
        }
        at += size;
        if (is("IEND"))
            break;
    }
    return kept;
}

// What libpng reads: the kept parts one after the other.
struct TFeed {
    TByteReader* input = nullptr;
    const std::vector<TSegment>* segments = nullptr;
    size_t segment = 0;
    int64_t within = 0;
    TPngMessage message = nullptr;
};

void ReadData(png_structp png, png_bytep out, png_size_t count)
{
    auto* feed = static_cast<TFeed*>(png_get_io_ptr(png));
    while (count > 0) {
        if (feed->segment >= feed->segments->size())
            png_error(png, "Read Error");
        const TSegment& part = (*feed->segments)[feed->segment];
        const size_t take = size_t(std::min<int64_t>(int64_t(count), part.size - feed->within));
        if (!feed->input->ReadAt(part.from + feed->within, out, take))
            png_error(png, "Read Error");
        out += take, count -= take;
        feed->within += int64_t(take);
        if (feed->within == part.size)
            ++feed->segment, feed->within = 0;
    }
}

// libpng's words go to the caller, never to standard error; an error ends
// the read at the step's setjmp.
void Warn(png_structp png, png_const_charp text)
{
    if (auto* feed = static_cast<TFeed*>(png_get_error_ptr(png)); feed->message)
        feed->message("warning", text);
}
void Fail(png_structp png, png_const_charp text)
{
    if (auto* feed = static_cast<TFeed*>(png_get_error_ptr(png)); feed->message)
        feed->message("error", text);
    png_longjmp(png, 1);
}

enum class TStep { Ok, Damaged };

struct THeader {
    int32_t width = 0;
    int32_t height = 0;
    bool opacity = false;  // the file can say a pixel is not opaque
};

// The libpng parts, with nothing that has a destructor alive across their
// jumps: the caller owns every buffer.
TStep ReadHeader(png_structp png, png_infop info, THeader& header, bool redFirst)
{
    if (setjmp(png_jmpbuf(png)))
        return TStep::Damaged;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    header.opacity = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // libpng's order: tRNS becomes opacity on the stored samples, then 16
    // bits become 8, nearest, then grey becomes RGB, then blue first (unless
    // the caller takes red first) and opacity 255 where the file has none.
    png_set_expand(png);
    png_set_scale_16(png);
    if ((type & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    if (!redFirst)
        png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || width == 0 || height == 0 ||
        png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8 ||
        png_get_rowbytes(png, info) != size_t(width) * 4)
        return TStep::Damaged;
    header.width = int32_t(width);
    header.height = int32_t(height);
    return TStep::Ok;
}

TStep ReadRows(png_structp png, png_infop info, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)))
        return TStep::Damaged;
    png_read_image(png, rows.data());
    png_read_end(png, info);
    return TStep::Ok;
}

}  // namespace

bool ReadPngPixels(TStream& stream, IPngPixels& pixels, TPngMessage message)
{
    TByteReader input(stream);
    const std::vector<TSegment> segments = PixelChunks(input);
    TFeed feed{&input, &segments, 0, 0, message};

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &feed, Fail, Warn);
    if (!png)
        throw EOutOfMemory();
    png_infop info = png_create_info_struct(png);
    struct TFree {
        png_structp* png;
        png_infop* info;
        ~TFree() { png_destroy_read_struct(png, info, nullptr); }
    } free{&png, &info};
    if (!info)
        throw EOutOfMemory();
    png_set_read_fn(png, &feed, ReadData);
    // No limit of libpng's own on the sides: the memory guard and the pixel
    // limit decide. No chunk that libpng keeps in memory may be large (the
    // walk lets none through; this holds if one ever were).
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_cache_max(png, 16);
    png_set_chunk_malloc_max(png, 1 << 20);

    THeader header;
    if (ReadHeader(png, info, header, pixels.RedFirst()) != TStep::Ok)
        throw EInvalidGraphic::InvalidBitmap();
    // The pixel limit first: it is the same everywhere, so a picture past it
    // gets the same message wherever it is opened (the web page's memory is
    // at most 4 GiB and would refuse first).
    EnsurePixelsWithinLimit(uint64_t(header.width), uint64_t(header.height));
    EnsureMemoryFor(uint64_t(header.width) * uint64_t(header.height) * 4);
    pixels.Allocate(header.width, header.height);
    std::vector<png_bytep> rows(size_t(header.height));
    for (int32_t y = 0; y < header.height; ++y)
        rows[size_t(y)] = pixels.ScanLine(y);
    if (ReadRows(png, info, rows) != TStep::Ok)
        throw EInvalidGraphic::InvalidBitmap();

    if (!header.opacity)
        return false;
    for (const png_bytep row : rows)
        for (int32_t x = 0; x < header.width; ++x)
            if (row[size_t(x) * 4 + 3] != 255)
                return true;
    return false;
}
