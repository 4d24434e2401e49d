/*
 * Builds a 100-byte Exif block field by field and wraps it in a JPEG. ExifBlock starts from zeros
 * and writes its numbers through Put16 and Put32, so one flag settles their byte order. Types,
 * counts and values that TIFF does not allow are written as given. JpegWithApp1 takes any block,
 * also one that a test has damaged.
 */
#include "ExifFixtures.h"

#include <algorithm>
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

namespace ExifFixtures {

void Put16(TBytes& block, size_t tiffOffset, uint16_t value, bool bigEndian)
{
    // The high byte goes first in big-endian order: 0x0112 becomes 01 12, and 12 01 in
    // little-endian. The caller keeps both bytes within the block.
    uint8_t* p = block.data() + At::kTiff + tiffOffset;
    p[bigEndian ? 0 : 1] = uint8_t(value >> 8);
    p[bigEndian ? 1 : 0] = uint8_t(value);
}

void Put32(TBytes& block, size_t tiffOffset, uint32_t value, bool bigEndian)
{
    // Little-endian 0x01020304 puts 0x0102 at +2 and 0x0304 at +0, giving 04 03 02 01.
    Put16(block, tiffOffset + (bigEndian ? 0 : 2), uint16_t(value >> 16), bigEndian);
    Put16(block, tiffOffset + (bigEndian ? 2 : 0), uint16_t(value), bigEndian);
}

TBytes ExifBlock(const TExifOptions& o)
{
    TBytes b(At::kTiff + At::kEnd, 0);
    const bool be = o.bigEndian;
    const char header[] = {'E', 'x', 'i', 'f', 0, 0};
    std::copy(header, header + 6, b.begin());
    b[At::kTiff] = b[At::kTiff + 1] = be ? 'M' : 'I';
    Put16(b, At::kMagic, 42, be);
    Put32(b, At::kIfd0Offset, At::kIfd0, be);

    Put16(b, At::kIfd0, 3, be);
    const auto entry = [&](size_t at, uint16_t tag, uint16_t type, uint32_t count) {
        Put16(b, at, tag, be);
        Put16(b, at + 2, type, be);
        Put32(b, at + 4, count, be);
    };
    if (o.withOrientation) {
        entry(At::kOrientationEntry, 0x0112, o.type, o.count);
        // A value that fits the entry lies at the start of its 4 bytes.
        if (o.type == kByte || o.type == kUndefined)
            b[At::kTiff + At::kOrientationEntry + 8] = uint8_t(o.orientation);
        else if (o.type == kLong)
            Put32(b, At::kOrientationEntry + 8, o.orientation, be);
        else
            Put16(b, At::kOrientationEntry + 8, o.orientation, be);
    } else {
        entry(At::kOrientationEntry, 0x0100, kLong, 1);  // the picture's width
        Put32(b, At::kOrientationEntry + 8, 640, be);
    }
    // A rational takes 8 bytes, too many for the entry, so the value is an offset to 72/1.
    entry(At::kResolutionEntry, 0x011A, kRational, 1);
    Put32(b, At::kResolutionEntry + 8, At::kResolution, be);
    entry(At::kExifIfdEntry, 0x8769, kLong, 1);
    Put32(b, At::kExifIfdEntry + 8, At::kExifIfd, be);
    Put32(b, At::kIfd0Next, o.thumbnailOrientation ? uint32_t(At::kIfd1) : 0, be);
    Put32(b, At::kResolution, 72, be);
    Put32(b, At::kResolution + 4, 1, be);

    Put16(b, At::kExifIfd, 1, be);
    entry(At::kExifIfd + 2, 0x9000, kUndefined, 4);  // Exif version "0230"
    std::copy_n("0230", 4, b.begin() + std::ptrdiff_t(At::kTiff + At::kExifIfd + 10));
    Put32(b, At::kExifIfdNext, 0, be);

    // Written in any case, but linked only when kIfd0Next points here.
    Put16(b, At::kIfd1, 1, be);
    entry(At::kIfd1 + 2, 0x0112, kShort, 1);
    Put16(b, At::kIfd1 + 10, o.thumbnailOrientation, be);
    Put32(b, At::kIfd1Next, 0, be);
    return b;
}

TBytes JpegWithApp1(const TBytes& block, JpegFixtures::TJpegOptions options)
{
    // This is the function's own copy; the block follows any markers already in it.
    options.markers.emplace_back(JPEG_APP0 + 1, block);
    return JpegFixtures::MakeJpeg(options);
}

}  // namespace ExifFixtures
