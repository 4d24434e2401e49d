#include "engine/BmpDecode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/internal/BmpFormat.h"
#include "engine/ByteReader.h"
#include "engine/Exceptions.h"
#include "engine/MemoryGuard.h"
#include "engine/PixelLimit.h"
#include "engine/Streams.h"

namespace {

using namespace BmpFormat;

constexpr uint32_t kOpaque = 0xFF000000u;

[[noreturn]] void Invalid()
{
    throw EInvalidGraphic::InvalidBitmap();
}

// One colour channel of a bit-field pixel, widened or narrowed to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    static Channel From(uint32_t mask)
    {
        Channel c;
        c.mask = mask;
        if (mask == 0)
            return c;
        c.shift = std::countr_zero(mask);
        c.bits = std::popcount(mask);
        if (c.bits < 32 && (mask >> c.shift) != (uint32_t(1) << c.bits) - 1)
            Invalid();  // the bits of one channel must be contiguous
        return c;
    }

    uint32_t Get(uint32_t word) const
    {
        if (bits == 0)
            return 0;
        uint32_t v = (word & mask) >> shift;
        if (bits >= 8)
            return v >> (bits - 8);
        // Repeat the bits downwards, so that the largest value gives 255.
        uint32_t out = v << (8 - bits);
        for (int filled = bits; filled < 8; filled *= 2)
            out |= out >> filled;
        return out & 0xFF;
    }
};

struct Layout {
    uint32_t infoSize = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = kRgb;
    uint32_t imageSize = 0;                        // compressed data size, 0 when not given
    uint32_t colorCount = 0;                       // palette entries (1, 4 and 8 bits)
    uint32_t entrySize = kQuadSize;                // bytes per palette entry
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // red, green, blue: 16-bit default
    uint64_t dataOffset = 0;
};

// Reads and checks both headers and the bit-field masks; leaves the source
// at the palette.
Layout ReadHeaders(TByteReader& src)
{
    // The file header: "BM", file size, two reserved words, pixel offset.
    // What is there is checked before what is missing: a short file that
    // does not start with "BM" is not a bitmap rather than cut off.
    uint8_t fh[kFileHeaderSize];
    if (src.Size() >= 2) {
        src.Read(fh, 2);
        if (fh[0] != kSignature[0] || fh[1] != kSignature[1])
            Invalid();
    }
    src.Read(fh + 2, kFileHeaderSize - 2);
    // The file size is not used: many writers get it wrong. The headers and
    // the pixels are checked against the bytes that are there.
    Layout l;
    l.dataOffset = Get32(fh + FileHeader::kDataOffset);

    // Zeroed, so that the fields a short OS/2 header leaves out read as zero.
    uint8_t ih[kV5HeaderSize] = {};
    src.Read(ih, 4);
    l.infoSize = Get32(ih + InfoHeader::kSize);
    const bool windows = l.infoSize == kInfoHeaderSize || l.infoSize == kV2HeaderSize ||
                         l.infoSize == kV3HeaderSize || l.infoSize == kV4HeaderSize ||
                         l.infoSize == kV5HeaderSize;
    const bool os2 = !windows && l.infoSize >= kOs2MinHeaderSize && l.infoSize <= kOs2MaxHeaderSize;
    if (l.infoSize != kCoreHeaderSize && !windows && !os2)
        Invalid();
    src.Read(ih + 4, l.infoSize - 4);

    uint32_t planes = 0;
    uint32_t colorsUsed = 0;
    if (l.infoSize == kCoreHeaderSize) {
        l.width = Get16(ih + CoreHeader::kWidth);
        l.height = Get16(ih + CoreHeader::kHeight);
        planes = Get16(ih + CoreHeader::kPlanes);
        l.bitCount = Get16(ih + CoreHeader::kBitCount);
        l.entrySize = kTripleSize;
        if (l.bitCount != 1 && l.bitCount != 4 && l.bitCount != 8 && l.bitCount != 24)
            Invalid();
    } else {
        const int32_t width = int32_t(Get32(ih + InfoHeader::kWidth));
        const int32_t height = int32_t(Get32(ih + InfoHeader::kHeight));
        planes = Get16(ih + InfoHeader::kPlanes);
        l.bitCount = Get16(ih + InfoHeader::kBitCount);
        l.compression = Get32(ih + InfoHeader::kCompression);
        l.imageSize = Get32(ih + InfoHeader::kImageSize);
        colorsUsed = Get32(ih + InfoHeader::kColorsUsed);
        if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min())
            Invalid();
        l.width = uint32_t(width);
        l.topDown = height < 0;
        l.height = uint32_t(height < 0 ? -height : height);
        switch (l.bitCount) {
            case 1:
            case 4:
            case 8:
            case 16:
            case 24:
            case 32:
                break;
            default:
                Invalid();
        }
        // OS/2's form has no bit fields (its 3 is Huffman coding, its 4
        // 24-bit run lengths: neither is read).
        const bool fits = l.compression == kRgb || (l.compression == kRle8 && l.bitCount == 8) ||
                          (l.compression == kRle4 && l.bitCount == 4) ||
                          (windows && l.compression == kBitFields && (l.bitCount == 16 || l.bitCount == 32));
        // Run-length data is always stored bottom-up.
        if (!fits || (l.topDown && (l.compression == kRle8 || l.compression == kRle4)))
            Invalid();
    }
    if (l.width == 0 || l.height == 0 || planes != 1)
        Invalid();

    if (l.bitCount <= 8) {
        const uint32_t most = uint32_t(1) << l.bitCount;
        if (colorsUsed > most)
            Invalid();
        l.colorCount = colorsUsed ? colorsUsed : most;
    }

    if (l.compression == kBitFields) {
        // The 40-byte form keeps the masks right after the header, the
        // larger forms inside it (an alpha mask of the 56-byte form and
        // larger is not used: the pixels are read as opaque).
        uint8_t own[12];
        const uint8_t* m = ih + InfoHeader::kMasks;
        if (l.infoSize == kInfoHeaderSize) {
            src.Read(own, sizeof own);
            m = own;
        }
        for (int i = 0; i < 3; ++i)
            l.masks[i] = Get32(m + 4 * i);
        if ((l.masks[0] | l.masks[1] | l.masks[2]) == 0)
            Invalid();
        for (uint32_t mask : l.masks)
            Channel::From(mask);  // raises for a mask with gaps
        if (l.bitCount == 16 && ((l.masks[0] | l.masks[1] | l.masks[2]) >> 16) != 0)
            Invalid();
    }

    // The pixels cannot start inside the headers or the palette; an offset
    // past the end means the pixels are missing.
    const uint64_t paletteEnd = src.Pos() + uint64_t(l.colorCount) * l.entrySize;
    if (l.dataOffset < paletteEnd)
        Invalid();
    if (l.dataOffset > src.Size())
        throw EReadError();
    return l;
}

void ReadPalette(TByteReader& src, const Layout& l, uint32_t (&palette)[256])
{
    std::fill(std::begin(palette), std::end(palette), kOpaque);  // unlisted indices are black
    if (l.colorCount == 0)
        return;
    const uint8_t* p = src.Take(uint64_t(l.colorCount) * l.entrySize);
    for (uint32_t i = 0; i < l.colorCount; ++i, p += l.entrySize)
        palette[i] = kOpaque | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// --- uncompressed rows ---

void Row32(const uint8_t* s, uint32_t* d, uint32_t w)
{
    for (uint32_t x = 0; x < w; ++x, s += 4)
        d[x] = kOpaque | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
}

void Row8(const uint8_t* s, uint32_t* d, uint32_t w, const uint32_t* palette)
{
    for (uint32_t x = 0; x < w; ++x)
        d[x] = palette[s[x]];
}

void Row4(const uint8_t* s, uint32_t* d, uint32_t w, const uint32_t* palette)
{
    for (uint32_t x = 0; x < w; ++x)
        d[x] = palette[(x & 1) ? s[x / 2] & 0x0F : s[x / 2] >> 4];
}

void Row1(const uint8_t* s, uint32_t* d, uint32_t w, const uint32_t* palette)
{
    for (uint32_t x = 0; x < w; ++x)
        d[x] = palette[(s[x / 8] >> (7 - (x & 7))) & 1];
}

void RowMasked(const uint8_t* s, uint32_t* d, uint32_t w, int bytes, const Channel (&c)[3])
{
    for (uint32_t x = 0; x < w; ++x, s += bytes) {
        const uint32_t word = bytes == 2 ? Get16(s) : Get32(s);
        d[x] = kOpaque | c[0].Get(word) << 16 | c[1].Get(word) << 8 | c[2].Get(word);
    }
}

// Room for the picture: the memory first, as its allocation checks it,
// then the pixel limit, both before anything of that size is allocated.
void EnsureRoomFor(const Layout& l, uint64_t bytesPerLine)
{
    EnsureMemoryFor(bytesPerLine * l.height);  // below 2^33 times below 2^31
    EnsurePixelsWithinLimit(l.width, l.height);
}

uint64_t RowBytes(const Layout& l)
{
    return RowStride(l.width, uint32_t(l.bitCount));
}

// Uncompressed rows: every declared row must be there.
void CheckRowsPresent(const TByteReader& src, const Layout& l)
{
    if (l.height > (src.Size() - l.dataOffset) / RowBytes(l))
        throw EReadError();
}

void ReadRows(TByteReader& src, const Layout& l, const uint32_t (&palette)[256], IBmpPixels& image)
{
    const uint64_t rowBytes = RowBytes(l);
    CheckRowsPresent(src, l);
    const bool plain = l.compression == kRgb && l.bitCount != 16;
    if (plain && l.bitCount == 24) {
        // Kept in the file's own byte order: each row is one copy, and the
        // picture takes three quarters of the memory of 32-bit pixels. This
        // is the form of every decoded JPEG.
        EnsureRoomFor(l, RowStride(l.width, 24));
        image.Allocate(int(l.width), int(l.height), TBmpPixelForm::Bgr24);
        const size_t pixelBytes = size_t(l.width) * 3;
        src.SkipTo(l.dataOffset);
        for (uint32_t r = 0; r < l.height; ++r)
            std::memcpy(image.ScanLine(int(l.topDown ? r : l.height - 1 - r)), src.Take(rowBytes),
                        pixelBytes);
        return;
    }
    EnsureRoomFor(l, uint64_t(l.width) * 4);
    image.Allocate(int(l.width), int(l.height), TBmpPixelForm::Rgb32);

    Channel channels[3];
    if (!plain)
        for (int i = 0; i < 3; ++i)
            channels[i] = Channel::From(l.masks[i]);

    src.SkipTo(l.dataOffset);
    for (uint32_t r = 0; r < l.height; ++r) {
        const uint8_t* s = src.Take(rowBytes);
        uint32_t* d = reinterpret_cast<uint32_t*>(image.ScanLine(int(l.topDown ? r : l.height - 1 - r)));
        switch (l.bitCount) {
            case 1:
                Row1(s, d, l.width, palette);
                break;
            case 4:
                Row4(s, d, l.width, palette);
                break;
            case 8:
                Row8(s, d, l.width, palette);
                break;
            case 16:
                RowMasked(s, d, l.width, 2, channels);
                break;
            default:
                if (plain)
                    Row32(s, d, l.width);
                else
                    RowMasked(s, d, l.width, 4, channels);
        }
    }
}

// --- run-length data ---

// Decodes RLE8 or RLE4 data. Pixels that the data skips (by a jump, an early
// end of line or an early end) keep palette entry 0; runs that go past the
// end of a row are cut there.
void ReadRunLength(TByteReader& src, const Layout& l, const uint32_t (&palette)[256], IBmpPixels& image)
{
    uint64_t dataEnd = src.Size();
    if (l.imageSize != 0) {
        if (l.imageSize > src.Size() - l.dataOffset)
            throw EReadError();
        dataEnd = l.dataOffset + l.imageSize;
    }
    // Compressed data gives no bound on the picture's size: only the memory
    // check and the pixel limit stand between a few bytes and a huge
    // allocation.
    EnsureRoomFor(l, uint64_t(l.width) * 4);
    image.Allocate(int(l.width), int(l.height), TBmpPixelForm::Rgb32);
    for (uint32_t r = 0; r < l.height; ++r) {
        uint32_t* d = reinterpret_cast<uint32_t*>(image.ScanLine(int(r)));
        std::fill(d, d + l.width, palette[0]);
    }

    const bool four = l.compression == kRle4;
    const uint32_t w = l.width;
    auto take = [&](uint64_t n) {
        if (n > dataEnd - src.Pos())
            throw EReadError();
        return src.Take(n);
    };
    auto row = [&](uint32_t r) { return reinterpret_cast<uint32_t*>(image.ScanLine(int(l.height - 1 - r))); };

    src.SkipTo(l.dataOffset);
    uint64_t x = 0;
    uint32_t r = 0;
    while (r < l.height && src.Pos() < dataEnd) {
        const uint8_t* cmd = take(2);
        const uint32_t count = cmd[0];
        const uint32_t value = cmd[1];
        if (count > 0) {
            // A run: one index (RLE8) or two alternating indices (RLE4).
            uint32_t* d = row(r);
            const uint32_t first = palette[four ? value >> 4 : value];
            const uint32_t second = four ? palette[value & 0x0F] : first;
            for (uint32_t i = 0; i < count && x < w; ++i, ++x)
                d[x] = (i & 1) ? second : first;
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++r;
                break;
            case 1:  // end of picture
                return;
            case 2: {  // jump right and up
                const uint8_t* delta = take(2);
                x += delta[0];
                r += delta[1];
                break;
            }
            default: {  // literal indices, padded to an even byte count
                const uint32_t n = value;
                const uint32_t bytes = four ? (n + 1) / 2 : n;
                const uint8_t* s = take(bytes + (bytes & 1));
                uint32_t* d = row(r);
                for (uint32_t i = 0; i < n && x < w; ++i, ++x) {
                    const uint32_t index = four ? ((i & 1) ? s[i / 2] & 0x0F : s[i / 2] >> 4) : s[i];
                    d[x] = palette[index];
                }
                break;
            }
        }
    }
}

}  // namespace

bool ReadBmpPixels(TStream& stream, IBmpPixels& image)
{
    TByteReader src(stream);
    if (src.Size() == 0)
        return false;
    const Layout l = ReadHeaders(src);
    uint32_t palette[256];
    ReadPalette(src, l, palette);
    if (l.compression == kRle8 || l.compression == kRle4)
        ReadRunLength(src, l, palette, image);
    else
        ReadRows(src, l, palette, image);
    src.Finish();
    return true;
}

std::optional<TBmpRowsInPlace> FindRowsInPlace(TMemoryStream& stream)
{
    // The memory stream is read in place: its position does not move.
    TByteReader src(stream);
    if (src.Size() == 0)
        return std::nullopt;
    const Layout l = ReadHeaders(src);
    if (l.compression != kRgb || l.bitCount != 24)
        return std::nullopt;
    CheckRowsPresent(src, l);
    TBmpRowsInPlace rows;
    rows.width = int(l.width);
    rows.height = int(l.height);
    rows.bottomUp = !l.topDown;
    rows.offset = l.dataOffset;
    rows.bytesPerLine = ptrdiff_t(RowBytes(l));
    return rows;
}
