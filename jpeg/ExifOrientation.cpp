/*
 * Maps sizes and pixel positions between a picture as stored and as turned upright. Two switch
 * tables, each the inverse of the other, hold the formulas; the maps are sampled from them, so a
 * changed case must change in both tables.
 */
#include "jpeg/ExifOrientation.h"

QSize OrientedSize(QSize stored, int orientation)
{
    return OrientationTransposes(orientation) ? stored.transposed() : stored;
}

QPoint StoredToOriented(QPoint p, QSize stored, int orientation)
{
    const int w = stored.width();
    const int h = stored.height();
    const int x = p.x();
    const int y = p.y();
    switch (ValidOrientation(orientation)) {
        case 2:
            return {w - 1 - x, y};
        case 3:
            return {w - 1 - x, h - 1 - y};
        case 4:
            return {x, h - 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {h - 1 - y, x};
        case 7:
            return {h - 1 - y, w - 1 - x};
        case 8:
            return {y, w - 1 - x};
        default:
            return p;
    }
}

// The size is still the stored one, though p is upright: with 4 x 3 stored and orientation 6, (2,
// 3) goes back to (3, 0).
QPoint OrientedToStored(QPoint p, QSize stored, int orientation)
{
    const int w = stored.width();
    const int h = stored.height();
    const int u = p.x();
    const int v = p.y();
    switch (ValidOrientation(orientation)) {
        case 2:
            return {w - 1 - u, v};
        case 3:
            return {w - 1 - u, h - 1 - v};
        case 4:
            return {u, h - 1 - v};
        case 5:
            return {v, u};
        case 6:
            return {v, h - 1 - u};
        case 7:
            return {w - 1 - v, h - 1 - u};
        case 8:
            return {w - 1 - v, u};
        default:
            return p;
    }
}

namespace {

// Read off three points of a mapping.
template <typename TMapping>
TOrientationMap MapOf(TMapping mapping)
{
    // Three samples suffice because every case is linear plus an offset; (1, 0) may lie outside a
    // one-pixel picture, as nothing is clamped. For 4 x 3 and orientation 6, StoredToOriented
    // gives origin (2, 0), alongX (0, 1), alongY (-1, 0).
    const QPoint origin = mapping(QPoint(0, 0));
    return {origin, mapping(QPoint(1, 0)) - origin, mapping(QPoint(0, 1)) - origin};
}

}  // namespace

TOrientationMap StoredToOrientedMap(QSize stored, int orientation)
{
    return MapOf([&](QPoint p) { return StoredToOriented(p, stored, orientation); });
}

TOrientationMap OrientedToStoredMap(QSize stored, int orientation)
{
    return MapOf([&](QPoint p) { return OrientedToStored(p, stored, orientation); });
}
