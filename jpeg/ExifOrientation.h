// Pictures upright: the orientation that a JPEG's Exif data gives its
// picture (tag 0x0112, values 1 to 8), and turning a decoded picture, or a
// point of it, as that value says. The decoder's own output stays as the file
// stores it; the turn comes after the decode.
//
//   1 as stored          2 mirrored left-right      3 turned half round
//   4 mirrored top-down  5 mirrored along the main diagonal (transposed)
//   6 turned a quarter clockwise                    7 mirrored along the other diagonal
//   8 turned a quarter anticlockwise
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <cstddef>
#include <cstdint>

class TStream;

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

// The picture turned upright, in the format it had. An orientation outside
// 1..8 is taken as 1. A picture that nobody else holds is mirrored in
// place; other turns make a second picture (EOutOfMemory when there is no
// room for it, the stored picture unharmed).
QImage OrientImage(QImage stored, int orientation);

// The same in parts, for a caller that turns a large picture between the
// handling of its messages: a picture of the upright size and the stored
// format, its pixels not yet set (EOutOfMemory when there is no room), then
// its rows [firstRow, endRow) filled from the stored picture, in any order
// of parts. Pixels of whole bytes only (8, 16, 24, 32 or 64 bits); another
// format, or an upright picture of another size or depth, raises an error.
QImage NewOrientedImage(const QImage& stored, int orientation);
void OrientRows(const QImage& stored, QImage& upright, int orientation, int firstRow, int endRow);

// The same for a picture that arrives row by row while it is being made,
// each row wherever its maker keeps it: fills the pixels of the upright
// picture (made by NewOrientedImage or of the same size and depth) that
// come from stored rows [firstRow, endRow). rows[y] is stored row y of a
// picture of `storedSize` whose pixels are `bytesPerPixel` bytes (1, 2, 3,
// 4 or 8) as in the upright picture; only the rows of the range are read.
// Parts in any order make the same picture as OrientRows over all rows.
void OrientStoredRows(const uchar* const* rows, QSize storedSize, int bytesPerPixel, QImage& upright,
                      int orientation, int firstRow, int endRow);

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
