/*
 * Maps pixel positions between a picture as stored and the same picture upright under the eight
 * Exif orientations, and copies whole pixels accordingly. StoredToOriented holds the coordinate
 * formulas; OrientedToStored reuses them with the swapped size and the inverse orientation.
 * TurnPixels probes that mapping at three points and hands the resulting steps to a copy loop
 * compiled for the pixel size. No state is kept between calls.
 */
#include "engine/Orientation.h"

#include <algorithm>
#include <cstring>

#include "engine/Exceptions.h"

TOrientation OrientationOf(int exifValue)
{
    // Values outside 1 to 8 count as Stored, so a damaged tag leaves the picture as it is.
    return exifValue >= 1 && exifValue <= 8 ? TOrientation(exifValue) : TOrientation::Stored;
}

TOrientation Inverse(TOrientation orientation)
{
    // Only the two quarter turns undo each other; the mirrors, the half turn and both diagonal
    // flips are their own inverse.
    switch (orientation) {
        case TOrientation::QuarterClockwise:
            return TOrientation::QuarterAnticlockwise;
        case TOrientation::QuarterAnticlockwise:
            return TOrientation::QuarterClockwise;
        default:
            return orientation;
    }
}

TOrientation OrientationOfBottomUpRows(TOrientation orientation)
{
    using enum TOrientation;
    // With the rows reversed in memory, y becomes h - 1 - y in each formula of StoredToOriented:
    // QuarterClockwise {h - 1 - y, x} turns into {y, x}, which is Transpose.
    switch (orientation) {
        case Stored:
            return MirrorTopDown;
        case MirrorLeftRight:
            return HalfTurn;
        case HalfTurn:
            return MirrorLeftRight;
        case MirrorTopDown:
            return Stored;
        case Transpose:
            return QuarterClockwise;
        case QuarterClockwise:
            return Transpose;
        case Transverse:
            return QuarterAnticlockwise;
        case QuarterAnticlockwise:
            return Transverse;
    }
    return MirrorTopDown;
}

TGridSize OrientedSize(TGridSize stored, TOrientation orientation)
{
    return Transposes(orientation) ? TGridSize{stored.height, stored.width} : stored;
}

TGridPoint StoredToOriented(TGridPoint p, TGridSize stored, TOrientation orientation)
{
    // Both sizes are those of the stored grid, even where the result lies in the swapped one: in a
    // 4 x 3 picture, QuarterClockwise takes (0, 0) to (2, 0) of a 3 x 4 one.
    const int32_t w = stored.width;
    const int32_t h = stored.height;
    const int32_t x = p.x;
    const int32_t y = p.y;
    switch (orientation) {
        case TOrientation::MirrorLeftRight:
            return {w - 1 - x, y};
        case TOrientation::HalfTurn:
            return {w - 1 - x, h - 1 - y};
        case TOrientation::MirrorTopDown:
            return {x, h - 1 - y};
        case TOrientation::Transpose:
            return {y, x};
        case TOrientation::QuarterClockwise:
            return {h - 1 - y, x};
        case TOrientation::Transverse:
            return {h - 1 - y, w - 1 - x};
        case TOrientation::QuarterAnticlockwise:
            return {y, w - 1 - x};
        default:
            return p;
    }
}

TGridPoint OrientedToStored(TGridPoint p, TGridSize stored, TOrientation orientation)
{
    return StoredToOriented(p, OrientedSize(stored, orientation), Inverse(orientation));
}

namespace {

// Copies upright rows [firstRow, endRow) from their stored places: upright
// (u, v) comes from origin + u * alongX + v * alongY.
template <int Bpp>
void Turn(const uint8_t* stored, ptrdiff_t storedStride, uint8_t* upright, ptrdiff_t uprightStride,
          int32_t width, TGridPoint origin, TGridPoint alongX, TGridPoint alongY, int32_t firstRow,
          int32_t endRow)
{
    // Square tiles keep a quarter turn within 64 stored rows at a time; a full upright row would
    // touch a different stored row for every pixel and use the cache poorly.
    constexpr int32_t kTile = 64;
    // Bytes between the sources of two neighbouring upright pixels; for QuarterClockwise alongX is
    // (0, -1), so this is minus one stored stride.
    const ptrdiff_t stepU = ptrdiff_t(alongX.x) * Bpp + ptrdiff_t(alongX.y) * storedStride;
    for (int32_t v0 = firstRow; v0 < endRow; v0 += kTile) {
        const int32_t v1 = std::min(endRow, v0 + kTile);
        for (int32_t u0 = 0; u0 < width; u0 += kTile) {
            const int32_t u1 = std::min(width, u0 + kTile);
            for (int32_t v = v0; v < v1; ++v) {
                const ptrdiff_t x = ptrdiff_t(alongX.x) * u0 + ptrdiff_t(alongY.x) * v + origin.x;
                const ptrdiff_t y = ptrdiff_t(alongX.y) * u0 + ptrdiff_t(alongY.y) * v + origin.y;
                const uint8_t* from = stored + y * storedStride + x * Bpp;
                // Indexed by the absolute row, so upright must point at row 0 even when firstRow
                // is greater.
                uint8_t* to = upright + ptrdiff_t(v) * uprightStride + ptrdiff_t(u0) * Bpp;
                for (int32_t u = u0; u < u1; ++u, from += stepU, to += Bpp)
                    std::memcpy(to, from, Bpp);
            }
        }
    }
}

}  // namespace

void TurnPixels(const uint8_t* stored, ptrdiff_t storedStride, TGridSize storedSize, uint8_t* upright,
                ptrdiff_t uprightStride, int32_t bytesPerPixel, TOrientation orientation, int32_t firstRow,
                int32_t endRow)
{
    const TGridSize size = OrientedSize(storedSize, orientation);
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, size.height);
    if (firstRow >= endRow || size.width <= 0)
        return;
    // The mapping read off three points: a signed permutation of the axes
    // plus an offset.
    const TGridPoint origin = OrientedToStored({0, 0}, storedSize, orientation);
    // May lie outside a picture one pixel wide or high; it is used only for the difference, never
    // to read a pixel.
    const TGridPoint x1 = OrientedToStored({1, 0}, storedSize, orientation);
    const TGridPoint y1 = OrientedToStored({0, 1}, storedSize, orientation);
    const TGridPoint alongX{x1.x - origin.x, x1.y - origin.y};
    const TGridPoint alongY{y1.x - origin.x, y1.y - origin.y};
    const auto turn = [&](auto copy) {
        copy(stored, storedStride, upright, uprightStride, size.width, origin, alongX, alongY, firstRow,
             endRow);
    };
    switch (bytesPerPixel) {
        case 1:
            return turn(Turn<1>);
        case 2:
            return turn(Turn<2>);
        case 3:
            return turn(Turn<3>);
        case 4:
            return turn(Turn<4>);
        case 8:
            return turn(Turn<8>);
        default:
            throw Exception("向きを直す画像の形式が合いません");
    }
}
