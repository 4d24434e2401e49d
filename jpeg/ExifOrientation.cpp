/*
 * Passes Qt points through the engine's orientation mapping by converting them to its grid types
 * and back, and reduces that mapping to an origin and two steps for loops.
 */
#include "jpeg/ExifOrientation.h"

namespace {

TGridSize Grid(QSize size)
{
    return {size.width(), size.height()};
}

QPoint Point(TGridPoint p)
{
    return {p.x, p.y};
}

}  // namespace

QSize OrientedSize(QSize stored, TOrientation orientation)
{
    return Transposes(orientation) ? stored.transposed() : stored;
}

QPoint StoredToOriented(QPoint p, QSize stored, TOrientation orientation)
{
    // The TGridPoint argument selects the engine's overload, so this does not call itself.
    return Point(StoredToOriented(TGridPoint{p.x(), p.y()}, Grid(stored), orientation));
}

QPoint OrientedToStored(QPoint p, QSize stored, TOrientation orientation)
{
    return Point(OrientedToStored(TGridPoint{p.x(), p.y()}, Grid(stored), orientation));
}

namespace {

// Read off three points of a mapping.
template <typename TMapping>
TOrientationMap MapOf(TMapping mapping)
{
    // Subtracting the origin leaves the bare steps: a half turn of a 4 x 3 picture gives origin
    // (3, 2), alongX (-1, 0) and alongY (0, -1).
    const QPoint origin = mapping(QPoint(0, 0));
    return {origin, mapping(QPoint(1, 0)) - origin, mapping(QPoint(0, 1)) - origin};
}

}  // namespace

TOrientationMap StoredToOrientedMap(QSize stored, TOrientation orientation)
{
    return MapOf([&](QPoint p) { return StoredToOriented(p, stored, orientation); });
}

TOrientationMap OrientedToStoredMap(QSize stored, TOrientation orientation)
{
    return MapOf([&](QPoint p) { return OrientedToStored(p, stored, orientation); });
}
