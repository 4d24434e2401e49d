// Files that are small but declare costly pictures, as an attacker crafts
// them: a blank 1-bit PNG or TIFF of any size, a GIF whose logical screen
// is far larger than its one frame, and a grey progressive JPEG of any
// number of scans. Each is a valid file of its kind, written here byte by
// byte (zlib for the PNG's data), and quick to make: the data are blank.
#pragma once

#include <cstdint>
#include <vector>

namespace crafted {

using TBytes = std::vector<uint8_t>;

// A black 1-bit greyscale PNG: 20000 x 20000 takes about 49 KB.
TBytes BlankPng(uint32_t width, uint32_t height);

// A transparent black 16-bit RGBA PNG, and its TIFF twin (one strip of
// deflated data, opacity not premultiplied): 11585 x 11585, at the pixel
// limit, takes about 1 MB each.
TBytes BlankPng16(uint32_t width, uint32_t height);
TBytes BlankTiff16(uint32_t width, uint32_t height);

// A white 1-bit TIFF, one strip of CCITT group 4 data: a bit a row.
TBytes BlankTiff(uint32_t width, uint32_t height);

// A GIF whose logical screen is width x height, with one 1 x 1 frame.
TBytes GifScreen(uint16_t width, uint16_t height);

// A flat grey progressive JPEG of `scans` scans (at least 2): the DC scan,
// then the same first AC scan again and again, each one run of empty
// blocks after another. 22600 x 22600 with 500 scans takes about 1.3 MB.
TBytes ProgressiveJpeg(uint16_t width, uint16_t height, int scans);

}  // namespace crafted
