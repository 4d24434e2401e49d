// Exif data for the orientation tests and fuzz seeds: the body of an APP1
// segment ("Exif" 0 0, then a TIFF structure) laid out at fixed offsets, so
// that a test can break any field of it, and JPEGs that carry it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "JpegFixtures.h"

namespace ExifFixtures {

using JpegFixtures::TBytes;

// TIFF types.
enum : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7, kSShort = 8 };

struct TExifOptions {
    bool bigEndian = false;
    bool withOrientation = true;  // else IFD0 holds the picture width in its place
    uint16_t orientation = 1;
    uint16_t type = kShort;
    uint32_t count = 1;
    uint16_t thumbnailOrientation = 0;  // IFD1's own tag; 0 for no IFD1
};

// Offsets in the block. The TIFF structure starts after the 6-byte Exif
// header; its offsets count from there (the Tiff* values below).
namespace At {
inline constexpr size_t kTiff = 6;
// From the TIFF start:
inline constexpr size_t kByteOrder = 0;
inline constexpr size_t kMagic = 2;
inline constexpr size_t kIfd0Offset = 4;
inline constexpr size_t kIfd0 = 8;               // entry count, then three entries
inline constexpr size_t kOrientationEntry = 10;  // tag, type, count, value
inline constexpr size_t kResolutionEntry = 22;
inline constexpr size_t kExifIfdEntry = 34;  // pointer to the Exif IFD
inline constexpr size_t kIfd0Next = 46;      // offset of IFD1, or 0
inline constexpr size_t kResolution = 50;
inline constexpr size_t kExifIfd = 58;  // one entry, then 0
inline constexpr size_t kExifIfdNext = 72;
inline constexpr size_t kIfd1 = 76;  // one entry: the thumbnail's orientation
inline constexpr size_t kIfd1Next = 90;
inline constexpr size_t kEnd = 94;
}  // namespace At

TBytes ExifBlock(const TExifOptions& options);

// Writes a 16- or 32-bit value at a TIFF offset in the block's byte order.
void Put16(TBytes& block, size_t tiffOffset, uint16_t value, bool bigEndian);
void Put32(TBytes& block, size_t tiffOffset, uint32_t value, bool bigEndian);

// A small JPEG with the block as an APP1 segment (after its JFIF header
// when the options ask for one).
TBytes JpegWithApp1(const TBytes& block, JpegFixtures::TJpegOptions options = {.width = 8, .height = 8});

}  // namespace ExifFixtures
