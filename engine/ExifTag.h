// The Exif orientation tag of a JPEG (0x0112, values 1 to 8), read from
// the file's bytes or from the segments the library kept while it read the
// header. Without Qt: the web build reads it too. Where a point lies once
// the picture is turned is engine/Orientation.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/Orientation.h"

class TStream;
struct jpeg_decompress_struct;

// How much of the start of a file the reader looks at: room for a JFIF
// header and colour profile segments before the Exif segment, which is at
// most 64 KB itself.
inline constexpr size_t kExifOrientationBytes = 256 * 1024;

// The orientation of the JPEG whose first bytes these are: from the first
// APP1 segment with Exif data among the segments before the first scan, the
// tag of the main picture (IFD0) when it is one SHORT of 1 to 8. A missing,
// broken or out-of-range tag, or bytes that are no JPEG, give Stored.
TOrientation ReadExifOrientation(const uint8_t* data, size_t size);

// The same from a stream, read from its current position (at most
// kExifOrientationBytes), which it is left at again. Stream errors pass.
TOrientation ReadExifOrientation(TStream& stream);

// The same read while the library reads the header, instead of from the
// file a second time: SaveExifSegments asks the library to keep the APP1
// segments (after jpeg_create_decompress, inside JpegGuard), and once the
// header is read SavedExifOrientation gives the orientation from the first
// of them with Exif data, the tag read as above.
void SaveExifSegments(jpeg_decompress_struct* cinfo);
TOrientation SavedExifOrientation(const jpeg_decompress_struct* cinfo);
