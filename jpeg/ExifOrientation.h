// Pictures upright: the orientation that a JPEG's Exif data gives its
// picture (tag 0x0112, values 1 to 8), and where a point of the picture lies
// once it is turned as that value says. The decoder's own output stays as
// the file stores it; the turns of whole pictures (jpeg/OrientImage.h) come
// after the decode or beside it.
//
//   1 as stored          2 mirrored left-right      3 turned half round
//   4 mirrored top-down  5 mirrored along the main diagonal (transposed)
//   6 turned a quarter clockwise                    7 mirrored along the other diagonal
//   8 turned a quarter anticlockwise
#pragma once

#include <QPoint>
#include <QSize>
#include <cstddef>
#include <cstdint>

class TStream;
struct jpeg_decompress_struct;

// How much of the start of a file the reader looks at: room for a JFIF
// header and colour profile segments before the Exif segment, which is at
// most 64 KB itself.
inline constexpr size_t kExifOrientationBytes = 256 * 1024;

// The orientation of the JPEG whose first bytes these are: from the first
// APP1 segment with Exif data among the segments before the first scan, the
// tag of the main picture (IFD0) when it is one SHORT of 1 to 8. A missing,
// broken or out-of-range tag, or bytes that are no JPEG, give 1.
int ReadExifOrientation(const uint8_t* data, size_t size);

// The same from a stream, read from its current position (at most
// kExifOrientationBytes), which it is left at again. Stream errors pass.
int ReadExifOrientation(TStream& stream);

// The same read while the library reads the header, instead of from the
// file a second time: SaveExifSegments asks the library to keep the APP1
// segments (after jpeg_create_decompress, inside JpegGuard), and once the
// header is read SavedExifOrientation gives the orientation from the first
// of them with Exif data, the tag read as above.
void SaveExifSegments(jpeg_decompress_struct* cinfo);
int SavedExifOrientation(const jpeg_decompress_struct* cinfo);

// An orientation outside 1..8 counts as 1.
inline int ValidOrientation(int orientation)
{
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// Whether the turn swaps width and height (5 to 8).
inline bool OrientationTransposes(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// The size of the picture turned upright.
QSize OrientedSize(QSize stored, int orientation);

// Where stored pixel p lies in the upright picture, and back.
QPoint StoredToOriented(QPoint p, QSize stored, int orientation);
QPoint OrientedToStored(QPoint p, QSize stored, int orientation);

// The same mappings as what they are, a signed permutation of the axes plus
// an offset: point p goes to origin + p.x() * alongX + p.y() * alongY. For
// loops that step through a picture instead of mapping every point.
struct TOrientationMap {
    QPoint origin, alongX, alongY;
};
TOrientationMap StoredToOrientedMap(QSize stored, int orientation);
TOrientationMap OrientedToStoredMap(QSize stored, int orientation);

#ifndef KORINA_CORE_ONLY
#include "jpeg/OrientImage.h"  // the turns, for code that has Qt's images
#endif
