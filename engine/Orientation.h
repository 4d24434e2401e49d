// A picture's orientation as a JPEG's Exif data names it (tag 0x0112,
// values 1 to 8), and the one mapping of a point between the picture as
// stored and the picture turned upright. The window's turns of whole
// pictures (jpeg/OrientImage.h), the command line's streamed cells and the
// web page's engine all map through here. Pure.
//
//   1 Stored                2 MirrorLeftRight        3 HalfTurn
//   4 MirrorTopDown         5 Transpose (mirrored along the main diagonal)
//   6 QuarterClockwise      7 Transverse (mirrored along the other diagonal)
//   8 QuarterAnticlockwise
#pragma once

#include <cstddef>
#include <cstdint>

enum class TOrientation : uint8_t {
    Stored = 1,
    MirrorLeftRight = 2,
    HalfTurn = 3,
    MirrorTopDown = 4,
    Transpose = 5,
    QuarterClockwise = 6,
    Transverse = 7,
    QuarterAnticlockwise = 8,
};

// The tag's value as an orientation: a value outside 1..8 is Stored.
TOrientation OrientationOf(int exifValue);
// The tag's value of the orientation.
inline int ExifValue(TOrientation orientation)
{
    return int(orientation);
}

// Whether the turn swaps width and height (Transpose to
// QuarterAnticlockwise).
inline bool Transposes(TOrientation orientation)
{
    return int(orientation) >= 5;
}

// The turn that undoes it: each is its own but the two quarter turns.
TOrientation Inverse(TOrientation orientation);

// The same turn for a picture whose rows are kept bottom row first: the rows
// as they lie are the picture mirrored top-down, which turns the mirrors and
// the quarter turns into their partners.
TOrientation OrientationOfBottomUpRows(TOrientation orientation);

struct TGridPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const TGridPoint&, const TGridPoint&) = default;
};
struct TGridSize {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const TGridSize&, const TGridSize&) = default;
};

// The size of the picture turned upright.
TGridSize OrientedSize(TGridSize stored, TOrientation orientation);

// Where pixel p of a picture of the stored size lies once it is turned
// upright; and back, which is the inverse turn over the upright size.
TGridPoint StoredToOriented(TGridPoint p, TGridSize stored, TOrientation orientation);
TGridPoint OrientedToStored(TGridPoint p, TGridSize stored, TOrientation orientation);

// A picture in memory turned upright, rows [firstRow, endRow) of the upright
// picture at a time (parts in any order make the whole turn): pixels of
// bytesPerPixel bytes (1, 2, 3, 4 or 8; another raises an error), rows
// `stride` bytes apart in each picture, the upright picture of
// OrientedSize. Copied in tiles of 64 x 64, so that the stored rows a
// quarter turn reads across stay in the cache.
void TurnPixels(const uint8_t* stored, ptrdiff_t storedStride, TGridSize storedSize, uint8_t* upright,
                ptrdiff_t uprightStride, int32_t bytesPerPixel, TOrientation orientation, int32_t firstRow,
                int32_t endRow);
