/*
 * Encodes BMP files from a Picture, which holds the pixel values, and a Form, which holds the
 * layout. WriteBmp builds the palette and pixel data in buffers of their own first, because the
 * file header needs their sizes, and then appends headers, masks, palette and pixels in file
 * order. Rows pass through AddRow or AddRleRow, which append to the buffer they are given. Pattern
 * and DecoderBmp supply pictures, ExpectedColor tells what a reader should see, and Put16 and
 * Put32 overwrite fields of a finished file. IconFile writes its own headers and shares the append
 * helpers and PatternColor.
 */
#include "BmpFixtures.h"

#include <algorithm>
#include <bit>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bmpfix {

using namespace BmpFormat;

namespace {

// Little-endian appends.
void Add16(std::vector<uint8_t>& out, uint32_t v)
{
    // The pointer is taken after the resize, which may move the buffer.
    out.resize(out.size() + 2);
    BmpFormat::Put16(out.data() + out.size() - 2, uint16_t(v));
}

void Add32(std::vector<uint8_t>& out, uint32_t v)
{
    out.resize(out.size() + 4);
    BmpFormat::Put32(out.data() + out.size() - 4, v);
}

// Places each 8-bit channel of a colour 0xRRGGBB into its mask.
uint32_t PackMasks(uint32_t color, const uint32_t (&masks)[3])
{
    uint32_t word = 0;
    for (int i = 0; i < 3; ++i) {
        if (masks[i] == 0)
            continue;
        // i = 0, 1, 2 shifts by 16, 8 and 0, which matches the red, green, blue order of the
        // masks.
        const uint32_t v = (color >> (16 - 8 * i)) & 0xFF;
        const int width = std::popcount(masks[i]);
        // A 5-bit mask turns 0xFF into 0x1F, and a 10-bit one into 0x3FC, the new low bits being
        // zero. The width is a count of set bits, so a mask has to be one unbroken group for the
        // value to land correctly.
        const uint64_t wide = width >= 8 ? uint64_t(v) << (width - 8) : v >> (8 - width);
        word |= uint32_t(wide << std::countr_zero(masks[i])) & masks[i];
    }
    return word;
}

uint32_t At(const Picture& p, int x, int y)
{
    return p.values[size_t(y) * size_t(p.width) + size_t(x)];
}

// Packs one picture row in the uncompressed layout, padded to 4 bytes.
void AddRow(std::vector<uint8_t>& out, const Picture& p, const Form& f, int y)
{
    // Padding is measured from the row's own start, not from the start of the buffer.
    const size_t start = out.size();
    if (f.bitCount <= 8) {
        const int perByte = 8 / f.bitCount;
        for (int x = 0; x < p.width; x += perByte) {
            uint32_t byte = 0;
            for (int i = 0; i < perByte; ++i) {
                // Pixels beyond the right edge fill the last byte with zero bits.
                const uint32_t v = x + i < p.width ? At(p, x + i, y) : 0;
                // The leftmost pixel takes the highest bits: at 4 bits, indices 3 and 10 give
                // 0x3A. Indices are not masked, so one of 2^bitCount or more would spill into its
                // neighbours.
                byte |= v << (8 - f.bitCount * (i + 1));
            }
            out.push_back(uint8_t(byte));
        }
    } else {
        for (int x = 0; x < p.width; ++x) {
            const uint32_t v = At(p, x, y);
            if (f.bitCount == 16) {
                Add16(out, v);
            } else if (f.bitCount == 32 && f.compression == kBitFields) {
                // An alpha mask of 0xFF000000 adds 0x80000000 to each pixel.
                Add32(out, PackMasks(v, f.masks) | (0x80808080u & f.alphaMask));
            } else {
                out.push_back(uint8_t(v));        // blue
                out.push_back(uint8_t(v >> 8));   // green
                out.push_back(uint8_t(v >> 16));  // red
                if (f.bitCount == 32)
                    out.push_back(0);
            }
        }
    }
    // A 24-bit row of 5 pixels has 15 bytes and gets one pad byte.
    while ((out.size() - start) % 4 != 0)
        out.push_back(0);
}

// Length of the run of equal values starting at x (at most 255).
int RunAt(const Picture& p, int x, int y)
{
    int n = 1;
    while (x + n < p.width && n < 255 && At(p, x + n, y) == At(p, x, y))
        ++n;
    return n;
}

// Encodes the pixels of one row without an end mark, which WriteBmp adds since it knows whether
// more rows follow. Each step emits either a run or a literal stretch and moves x past it.
void AddRleRow(std::vector<uint8_t>& out, const Picture& p, bool four, int y)
{
    int x = 0;
    while (x < p.width) {
        const int run = RunAt(p, x, y);
        if (run >= 2) {
            const uint32_t v = At(p, x, y);
            out.push_back(uint8_t(run));
            // In the 4-bit form the two halves of the byte colour alternate pixels, so an even run
            // repeats the index: 10 gives 0xAA.
            out.push_back(uint8_t(four ? (v << 4 | v) : v));
            x += run;
            continue;
        }
        // A literal stretch: pixels that do not start a run.
        int n = 1;
        // The stretch stops where two equal pixels begin: for 1 2 3 3 it covers 1 and 2, and the
        // next round writes the run of 3s.
        while (x + n < p.width && n < 255 && RunAt(p, x + n, y) < 2)
            ++n;
        // After a zero byte, the values 0, 1 and 2 mean end of line, end of picture and a jump, so
        // they cannot serve as literal counts.
        if (n < 3) {  // literal mode needs at least 3 pixels: write single runs
            for (int i = 0; i < n; ++i) {
                const uint32_t v = At(p, x + i, y);
                out.push_back(1);
                out.push_back(uint8_t(four ? v << 4 : v));
            }
        } else {
            out.push_back(0);
            // The count is in pixels, in the 4-bit form too, where two share a byte.
            out.push_back(uint8_t(n));
            size_t bytes = 0;
            for (int i = 0; i < n; i += four ? 2 : 1, ++bytes) {
                uint32_t b = At(p, x + i, y);
                if (four)
                    b = b << 4 | (i + 1 < n ? At(p, x + i + 1, y) : 0);
                out.push_back(uint8_t(b));
            }
            // Literal data is filled up to an even number of bytes: 5 pixels at 4 bits take 3
            // bytes and one pad.
            if (bytes % 2)
                out.push_back(0);
        }
        x += n;
    }
}

}  // namespace

std::vector<uint8_t> WriteBmp(const Picture& p, const Form& f)
{
    // At() indexes without a check, so a picture of the wrong size must be stopped here.
    if (p.values.size() != size_t(p.width) * size_t(p.height))
        throw std::invalid_argument("picture values do not match its size");
    const bool core = f.headerSize == kCoreHeaderSize;
    const bool windows = f.headerSize == kInfoHeaderSize || f.headerSize == kV2HeaderSize ||
                         f.headerSize == kV3HeaderSize || f.headerSize >= kV4HeaderSize;
    // Any size that is not a known Windows form is treated as OS/2's second form.
    const bool os2 = !core && !windows;
    // Without a colour count the reader takes the whole table.
    const bool fullPalette = core || (os2 && f.headerSize < InfoHeader::kColorsUsed + 4);
    const bool rle = f.compression == kRle8 || f.compression == kRle4;

    std::vector<uint8_t> palette;
    uint32_t entries = 0;
    if (f.bitCount <= 8) {
        // A 12-byte header with 4 bits gets 16 entries even if the picture has 3 colours; the
        // other forms store the palette at its own length.
        entries = fullPalette ? 1u << f.bitCount : uint32_t(p.palette.size());
        for (uint32_t i = 0; i < entries; ++i) {
            const uint32_t c = i < p.palette.size() ? p.palette[i] : 0;
            palette.push_back(uint8_t(c));
            palette.push_back(uint8_t(c >> 8));
            palette.push_back(uint8_t(c >> 16));
            // Entries are blue, green, red; the 12-byte form has 3 bytes each, the others a
            // fourth, reserved one.
            if (!core)
                palette.push_back(0);
        }
    }

    std::vector<uint8_t> pixels;
    for (int r = 0; r < p.height; ++r) {
        // Files are normally stored from the bottom up: with height 3, the first stored row is y =
        // 2.
        const int y = f.topDown ? r : p.height - 1 - r;
        if (rle) {
            AddRleRow(pixels, p, f.compression == kRle4, y);
            pixels.push_back(0);
            pixels.push_back(r + 1 < p.height ? 0 : 1);  // end of line, or of the picture
        } else {
            AddRow(pixels, p, f, y);
        }
    }

    // A 40-byte header has no room for masks, so they follow it as 12 extra bytes and push the
    // pixels back. The longer Windows forms hold them inside the header.
    const bool ownMasks = f.compression == kBitFields && f.headerSize == kInfoHeaderSize;
    // 24-bit pixels under the 40-byte header start at 14 + 40 = 54, a full 8-bit palette moves
    // them to 1078, and separate masks without a palette to 66. The appends below must add up to
    // this sum.
    const uint32_t offset = kFileHeaderSize + f.headerSize + (ownMasks ? 12 : 0) + uint32_t(palette.size());
    std::vector<uint8_t> out(std::begin(kSignature), std::end(kSignature));
    Add32(out, offset + uint32_t(pixels.size()));
    Add32(out, 0);
    Add32(out, offset);

    const size_t headerAt = out.size();
    Add32(out, f.headerSize);
    // This form stores width and height in 16 bits, so larger values would lose their upper bits.
    if (core) {
        Add16(out, uint32_t(p.width));
        Add16(out, uint32_t(p.height));
        Add16(out, 1);
        Add16(out, uint32_t(f.bitCount));
    } else {
        int64_t colorsUsed = f.colorsUsed;
        // Zero stands for a full table: 256 entries at 8 bits write 0, 16 entries write 16. A
        // count given in the form goes out as it is, even if it disagrees with the palette.
        if (colorsUsed < 0)
            colorsUsed = f.bitCount <= 8 && entries != (1u << f.bitCount) ? entries : 0;
        Add32(out, uint32_t(p.width));
        // A height of -2 is stored as 0xFFFFFFFE, its two's complement.
        Add32(out, uint32_t(f.topDown ? -p.height : p.height));
        Add16(out, 1);
        Add16(out, uint32_t(f.bitCount));
        Add32(out, f.compression);
        // Uncompressed data may leave the size at 0, since it follows from the dimensions; RLE
        // data needs the real length.
        Add32(out, rle ? uint32_t(pixels.size()) : 0);
        Add32(out, 2835);  // 72 dpi
        Add32(out, 2835);
        Add32(out, uint32_t(colorsUsed));
        Add32(out, 0);
        if (os2) {
            // Units, reserved, recording (bottom-up), rendering, two sizes,
            // colour encoding (RGB), identifier; then cut to the form's size.
            out.resize(out.size() + 24, 0);
            // The 40 bytes so far plus 24 make the full 64. A size of 16 keeps just the size,
            // width, height, planes and bit count.
            out.resize(headerAt + f.headerSize);
        }
        if (windows && f.headerSize >= kV2HeaderSize)
            for (uint32_t m : f.masks)
                Add32(out, m);
        if (windows && f.headerSize >= kV3HeaderSize)
            Add32(out, f.alphaMask);
        // The fields so far fill 56 bytes; the colour space and twelve zero words bring them to
        // 108, and the next block's four words to 124.
        if (f.headerSize >= kV4HeaderSize) {
            Add32(out, 0x73524742);  // colour space "sRGB"
            for (int i = 0; i < 9 + 3; ++i)
                Add32(out, 0);  // end points and gamma
        }
        if (f.headerSize >= kV5HeaderSize) {
            Add32(out, 4);  // rendering intent
            Add32(out, 0);  // profile offset
            Add32(out, 0);  // profile size
            Add32(out, 0);
        }
        if (ownMasks)
            for (uint32_t m : f.masks)
                Add32(out, m);
    }
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

uint32_t ExpectedColor(const Picture& p, const Form& f, int x, int y)
{
    const uint32_t v = At(p, x, y);
    // An index without a palette entry counts as black, like the padding WriteBmp adds to a full
    // table.
    if (f.bitCount <= 8)
        return v < p.palette.size() ? p.palette[v] : 0;
    return v & 0xFFFFFF;
}

// Each channel advances by different steps in x and y, so swapped channels or shifted rows show
// up. Pixel (1, 0) is 37, 133, 8, or 0x258508.
uint32_t PatternColor(int x, int y)
{
    const uint32_t r = uint32_t(x * 37 + y * 11) & 0xFF;
    const uint32_t g = uint32_t(x * 5 + y * 71 + 128) & 0xFF;
    const uint32_t b = uint32_t(x * x + y * 3 + 7) & 0xFF;
    return r << 16 | g << 8 | b;
}

Picture Pattern(int width, int height, int bitCount)
{
    static const uint32_t kColors[16] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFEDCBA, 0x808080,
        0x7F0011, 0x00807F, 0x10E0F0, 0xC0C000, 0x0A0B0C, 0xF00F0F, 0x5A5AA5, 0x010203,
    };
    Picture p;
    p.width = width;
    p.height = height;
    // Gives 2 colours for 1 bit and 16 for 4 and 8 bits, so an 8-bit pattern has a partly filled
    // table. Above 8 bits, n = 0 selects direct colours.
    const int n = bitCount <= 8 ? std::min(1 << bitCount, 16) : 0;
    for (int i = 0; i < n; ++i)
        p.palette.push_back(kColors[i]);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // On the left the index holds for 4 pixels at a time; on the right it moves by 7 per
            // pixel, which differs from its neighbour for both 2 and 16 colours. The RLE encoder
            // thus meets runs and literal stretches.
            if (n == 0)
                p.values.push_back(PatternColor(x, y));
            else if (x < width / 2)  // runs on the left, changing pixels on the right
                p.values.push_back(uint32_t((x / 4 + y) % n));
            else
                p.values.push_back(uint32_t((x * 7 + y * 3) % n));
        }
    }
    return p;
}

std::vector<uint8_t> DecoderBmp(int width, int height, int bitCount)
{
    Picture p;
    p.width = width;
    p.height = height;
    Form f;
    f.bitCount = bitCount;
    if (bitCount == 8) {
        for (uint32_t i = 0; i < 256; ++i)
            p.palette.push_back(i << 16 | i << 8 | i);
        // Set outright, because the default would write 0 for a full table.
        f.colorsUsed = 256;
    }
    p.values.reserve(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.values.push_back(bitCount == 8 ? uint32_t(x * 7 + y * 13) & 0xFF : PatternColor(x, y));
    return WriteBmp(p, f);
}

// Overwrites bytes in place and leaves the file's length alone.
void Put16(std::vector<uint8_t>& file, size_t offset, uint16_t value)
{
    if (offset + 2 > file.size())
        throw std::out_of_range("Put16 past the end of the file");
    BmpFormat::Put16(file.data() + offset, value);
}

void Put32(std::vector<uint8_t>& file, size_t offset, uint32_t value)
{
    if (offset + 4 > file.size())
        throw std::out_of_range("Put32 past the end of the file");
    BmpFormat::Put32(file.data() + offset, value);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A stream that failed to open ignores the write and stays failed, so this one test reports
    // both cases.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> IconFile()
{
    constexpr int kSize = 16;
    constexpr uint32_t kMaskRow = 4;  // 16 bits padded to 4 bytes
    // 40 + 1024 + 64 = 1128 bytes: header, colour rows and mask rows.
    const uint32_t imageBytes = kInfoHeaderSize + kSize * kSize * 4 + kMaskRow * kSize;
    std::vector<uint8_t> out;
    Add16(out, 0);  // reserved
    Add16(out, 1);  // an icon
    Add16(out, 1);  // one image
    out.push_back(kSize);
    out.push_back(kSize);
    out.push_back(0);  // no palette
    out.push_back(0);
    Add16(out, 1);   // planes
    Add16(out, 32);  // bits
    Add32(out, imageBytes);
    // The image follows the 6-byte directory header and its single 16-byte entry.
    Add32(out, 6 + 16);
    // The image: an information header of twice the height (colour rows,
    // then the transparency mask), bottom-up.
    Add32(out, kInfoHeaderSize);
    Add32(out, kSize);
    Add32(out, kSize * 2);
    Add16(out, 1);
    Add16(out, 32);
    // These 24 zero bytes complete the 40-byte header, from the compression field to the last
    // colour count.
    for (int i = 0; i < 6; ++i)
        Add32(out, 0);
    // Stored little-endian, each pixel becomes blue, green, red and then an alpha of 0xFF.
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = 0; x < kSize; ++x)
            Add32(out, 0xFF000000u | PatternColor(x, y));
    for (uint32_t i = 0; i < kMaskRow * kSize; ++i)
        out.push_back(0);  // opaque everywhere
    return out;
}

}  // namespace bmpfix
