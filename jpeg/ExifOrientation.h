// Pictures upright in Qt's terms: where a point of the picture lies once it
// is turned as the Exif orientation (engine/Orientation.h) says, through the
// engine's one mapping. The decoder's own output stays as the file stores
// it; the turns of whole pictures (jpeg/OrientImage.h) come after the decode
// or beside it.
#pragma once

#include <QPoint>
#include <QSize>

#include "engine/ExifTag.h"

// The size of the picture turned upright.
QSize OrientedSize(QSize stored, TOrientation orientation);

// Where stored pixel p lies in the upright picture, and back.
QPoint StoredToOriented(QPoint p, QSize stored, TOrientation orientation);
QPoint OrientedToStored(QPoint p, QSize stored, TOrientation orientation);

// The same mappings as what they are, a signed permutation of the axes plus
// an offset: point p goes to origin + p.x() * alongX + p.y() * alongY. For
// loops that step through a picture instead of mapping every point.
struct TOrientationMap {
    QPoint origin, alongX, alongY;
};
TOrientationMap StoredToOrientedMap(QSize stored, TOrientation orientation);
TOrientationMap OrientedToStoredMap(QSize stored, TOrientation orientation);

#ifndef KORINA_CORE_ONLY
#include "jpeg/OrientImage.h"  // the turns, for code that has Qt's images
#endif
