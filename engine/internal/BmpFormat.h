// The Windows BMP file format: header sizes, where each field stands, and
// little-endian access to the fields. The bitmap's reader, the JPEG
// decoder's writer and its memory estimate, and the test pictures all take
// the layout from here.
#pragma once

#include <cstdint>

namespace BmpFormat {

// The file header (BITMAPFILEHEADER) opens every file.
inline constexpr uint32_t kFileHeaderSize = 14;
inline constexpr uint8_t kSignature[2] = {'B', 'M'};

// Fields of the file header, from the start of the file.
namespace FileHeader {
inline constexpr uint32_t kType = 0;         // the signature, "BM"
inline constexpr uint32_t kFileSize = 2;     // 32 bits: the whole file
inline constexpr uint32_t kReserved1 = 6;    // 16 bits
inline constexpr uint32_t kReserved2 = 8;    // 16 bits
inline constexpr uint32_t kDataOffset = 10;  // 32 bits: where the pixels start
}  // namespace FileHeader

// The information header follows the file header. Its first field, its own
// size, tells which form it is.
inline constexpr uint32_t kCoreHeaderSize = 12;  // BITMAPCOREHEADER: 16-bit width and height
inline constexpr uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
inline constexpr uint32_t kV2HeaderSize = 52;    // the 40-byte form, then the red, green and blue masks
inline constexpr uint32_t kV3HeaderSize = 56;    // the 52-byte form, then the alpha mask
inline constexpr uint32_t kV4HeaderSize = 108;   // the 40-byte form, then masks, colour space
inline constexpr uint32_t kV5HeaderSize = 124;   // the 108-byte form, then intent and profile
// OS/2's second form (BITMAPCOREHEADER2) is 16 to 64 bytes long: the fields
// of the 40-byte form as far as it reaches (the missing ones read as zero),
// then fields of OS/2's own that no reader needs. Its colour table entries
// are four bytes, as in the 40-byte form.
inline constexpr uint32_t kOs2MinHeaderSize = 16;
inline constexpr uint32_t kOs2MaxHeaderSize = 64;

// Fields of the 12-byte form, from the start of the information header.
namespace CoreHeader {
inline constexpr uint32_t kSize = 0;       // 32 bits
inline constexpr uint32_t kWidth = 4;      // 16 bits
inline constexpr uint32_t kHeight = 6;     // 16 bits
inline constexpr uint32_t kPlanes = 8;     // 16 bits
inline constexpr uint32_t kBitCount = 10;  // 16 bits
}  // namespace CoreHeader

// Fields of the 40-byte form, from the start of the information header. The
// larger forms begin with the same fields.
namespace InfoHeader {
inline constexpr uint32_t kSize = 0;              // 32 bits
inline constexpr uint32_t kWidth = 4;             // 32 bits, signed
inline constexpr uint32_t kHeight = 8;            // 32 bits, signed: negative for rows stored top row first
inline constexpr uint32_t kPlanes = 12;           // 16 bits
inline constexpr uint32_t kBitCount = 14;         // 16 bits
inline constexpr uint32_t kCompression = 16;      // 32 bits
inline constexpr uint32_t kImageSize = 20;        // 32 bits: compressed data size, may be 0
inline constexpr uint32_t kXPelsPerMeter = 24;    // 32 bits, signed
inline constexpr uint32_t kYPelsPerMeter = 28;    // 32 bits, signed
inline constexpr uint32_t kColorsUsed = 32;       // 32 bits: colour table entries, 0 for all
inline constexpr uint32_t kColorsImportant = 36;  // 32 bits
// Red, green and blue masks of bit-field pixels, 32 bits each: inside the
// larger forms, right after the 40-byte one.
inline constexpr uint32_t kMasks = 40;
}  // namespace InfoHeader

// Each form's fields fill it exactly.
static_assert(FileHeader::kDataOffset + 4 == kFileHeaderSize);
static_assert(CoreHeader::kBitCount + 2 == kCoreHeaderSize);
static_assert(InfoHeader::kColorsImportant + 4 == kInfoHeaderSize && InfoHeader::kMasks == kInfoHeaderSize);

// Values of the compression field.
inline constexpr uint32_t kRgb = 0;
inline constexpr uint32_t kRle8 = 1;
inline constexpr uint32_t kRle4 = 2;
inline constexpr uint32_t kBitFields = 3;  // in OS/2's second form 3 is Huffman coding, which is not read

// A colour table entry: blue, green, red, then a zero byte (RGBQUAD); the
// 12-byte form has no zero byte (RGBTRIPLE).
inline constexpr uint32_t kQuadSize = 4;
inline constexpr uint32_t kTripleSize = 3;

// Bytes per stored row of uncompressed pixels: rows are padded to a
// multiple of 4 bytes.
constexpr uint64_t RowStride(uint64_t width, uint32_t bitCount)
{
    return (width * bitCount + 31) / 32 * 4;
}

constexpr uint16_t Get16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

constexpr uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

constexpr void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}  // namespace BmpFormat
