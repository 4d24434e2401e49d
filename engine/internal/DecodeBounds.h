// The bounds of a decode that the decoder component and the row reader
// share: the scans a picture's size allows and the memory a decode asks the
// memory guard for.
#pragma once

#include <cstdint>

struct jpeg_decompress_struct;

// Within kMaxJpegScans (engine/IJGJpeg.h), the scans of a large picture are bounded by its pixels:
// a file may take as much work as this many scans of a picture at the
// pixel limit (every scan at most the whole picture once), so the scans of
// a picture of `pixels` pixels are at most this many times limit / pixels.
// A picture at the limit keeps 64 scans, six times what common encoders
// write; a 24-megapixel photograph under the default limit keeps 357.
inline constexpr uint64_t kJpegScansAtThePixelLimit = 64;

// The scans a multi-scan file of `pixels` pixels may have under the pixel
// limit `pixelLimit` (0: none, then kMaxJpegScans alone).
int JpegScansAllowed(uint64_t pixels, uint64_t pixelLimit);

// The memory the decoder asks the memory guard for before it decodes, for
// output rows of `fileRowBytes` in the BMP and a BMP of `bmpFileSize`
// (see TIJGJpeg::Decode); the object's output size is computed.
uint64_t JpegDecodeMemoryNeeded(const jpeg_decompress_struct* cinfo, uint64_t fileRowBytes,
                                uint64_t bmpFileSize);
