#include "engine/Orientation.h"

TOrientation OrientationOf(int exifValue)
{
    return exifValue >= 1 && exifValue <= 8 ? TOrientation(exifValue) : TOrientation::Stored;
}

TOrientation Inverse(TOrientation orientation)
{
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
