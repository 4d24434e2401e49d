#include "jpeg/ExifOrientation.h"

#include <QTransform>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/LargeMemory.h"

// The turns of whole pictures, apart from the tag reader: they need Qt's
// images, the reader and the point mappings do not.

namespace {

bool Transposes(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

int Valid(int orientation)
{
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

}  // namespace

namespace {

// Where the stored pixel of upright pixel (u, v) lies, as x = xu*u + xv*v + x0
// and y = yu*u + yv*v + y0.
struct TSourceMap {
    int xu, xv, x0, yu, yv, y0;
};

TSourceMap SourceMap(int orientation, int w, int h)
{
    switch (orientation) {
        case 2:
            return {-1, 0, w - 1, 0, 1, 0};
        case 3:
            return {-1, 0, w - 1, 0, -1, h - 1};
        case 4:
            return {1, 0, 0, 0, -1, h - 1};
        case 5:
            return {0, 1, 0, 1, 0, 0};
        case 6:
            return {0, 1, 0, -1, 0, h - 1};
        case 7:
            return {0, -1, w - 1, -1, 0, h - 1};
        case 8:
            return {0, -1, w - 1, 1, 0, 0};
        default:
            return {1, 0, 0, 0, 1, 0};
    }
}

// Copies upright rows [firstRow, endRow) from their stored places, in tiles
// of 64 x 64 so that the stored rows a quarter turn reads across stay in
// the cache.
template <int Bpp>
void Turn(const QImage& stored, QImage& upright, const TSourceMap& m, int firstRow, int endRow)
{
    constexpr int kTile = 64;
    const uchar* const base = stored.constBits();
    const qsizetype rowBytes = stored.bytesPerLine();
    const qsizetype stepU = qsizetype(m.xu) * Bpp + qsizetype(m.yu) * rowBytes;
    const int width = upright.width();
    for (int v0 = firstRow; v0 < endRow; v0 += kTile) {
        const int v1 = std::min(endRow, v0 + kTile);
        for (int u0 = 0; u0 < width; u0 += kTile) {
            const int u1 = std::min(width, u0 + kTile);
            for (int v = v0; v < v1; ++v) {
                const qsizetype x = qsizetype(m.xu) * u0 + qsizetype(m.xv) * v + m.x0;
                const qsizetype y = qsizetype(m.yu) * u0 + qsizetype(m.yv) * v + m.y0;
                const uchar* from = base + y * rowBytes + x * Bpp;
                uchar* to = upright.scanLine(v) + qsizetype(u0) * Bpp;
                for (int u = u0; u < u1; ++u, from += stepU, to += Bpp)
                    std::memcpy(to, from, Bpp);
            }
        }
    }
}

// Where stored pixel (x, y) lies upright, as u = ux*x + uy*y + u0 and
// v = vx*x + vy*y + v0.
struct TDestinationMap {
    int ux, uy, u0, vx, vy, v0;
};

TDestinationMap DestinationMap(int orientation, int w, int h)
{
    switch (orientation) {
        case 2:
            return {-1, 0, w - 1, 0, 1, 0};
        case 3:
            return {-1, 0, w - 1, 0, -1, h - 1};
        case 4:
            return {1, 0, 0, 0, -1, h - 1};
        case 5:
            return {0, 1, 0, 1, 0, 0};
        case 6:
            return {0, -1, h - 1, 1, 0, 0};
        case 7:
            return {0, -1, h - 1, -1, 0, w - 1};
        case 8:
            return {0, 1, 0, -1, 0, w - 1};
        default:
            return {1, 0, 0, 0, 1, 0};
    }
}

// Copies stored rows [firstRow, endRow) to their upright places, in tiles
// of 64 x 64 so that the upright rows a quarter turn writes across stay in
// the cache.
template <int Bpp>
void TurnStored(const uchar* const* rows, int width, QImage& upright, const TDestinationMap& m, int firstRow,
                int endRow)
{
    constexpr int kTile = 64;
    uchar* const base = upright.bits();
    const qsizetype rowBytes = upright.bytesPerLine();
    const qsizetype stepX = qsizetype(m.ux) * Bpp + qsizetype(m.vx) * rowBytes;
    for (int y0 = firstRow; y0 < endRow; y0 += kTile) {
        const int y1 = std::min(endRow, y0 + kTile);
        for (int x0 = 0; x0 < width; x0 += kTile) {
            const int x1 = std::min(width, x0 + kTile);
            for (int y = y0; y < y1; ++y) {
                const qsizetype u = qsizetype(m.ux) * x0 + qsizetype(m.uy) * y + m.u0;
                const qsizetype v = qsizetype(m.vx) * x0 + qsizetype(m.vy) * y + m.v0;
                const uchar* from = rows[y] + qsizetype(x0) * Bpp;
                uchar* to = base + v * rowBytes + u * Bpp;
                for (int x = x0; x < x1; ++x, from += Bpp, to += stepX)
                    std::memcpy(to, from, Bpp);
            }
        }
    }
}

bool TurnsItself(const QImage& image)
{
    const int depth = image.depth();
    return depth == 8 || depth == 16 || depth == 24 || depth == 32 || depth == 64;
}

}  // namespace

QImage NewOrientedImage(const QImage& stored, int orientation)
{
    const QSize size = OrientedSize(stored.size(), orientation);
    // The bitmap's two forms get the memory of large pictures: with 4 KB
    // pages, first touching the memory of a photograph would cost more
    // than turning it.
    QImage upright = stored.format() == QImage::Format_RGB32    ? NewRgb32Image(size.width(), size.height())
                     : stored.format() == QImage::Format_BGR888 ? NewBgr24Image(size.width(), size.height())
                                                                : QImage(size, stored.format());
    if (!stored.isNull() && upright.isNull())
        throw EOutOfMemory();
    upright.setColorTable(stored.colorTable());
    upright.setDotsPerMeterX(Transposes(Valid(orientation)) ? stored.dotsPerMeterY()
                                                            : stored.dotsPerMeterX());
    upright.setDotsPerMeterY(Transposes(Valid(orientation)) ? stored.dotsPerMeterX()
                                                            : stored.dotsPerMeterY());
    return upright;
}

void OrientRows(const QImage& stored, QImage& upright, int orientation, int firstRow, int endRow)
{
    orientation = Valid(orientation);
    if (upright.size() != OrientedSize(stored.size(), orientation) || upright.depth() != stored.depth() ||
        !TurnsItself(stored))
        throw Exception("向きを直す画像の形式が合いません");
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, upright.height());
    if (firstRow >= endRow)
        return;
    const TSourceMap map = SourceMap(orientation, stored.width(), stored.height());
    switch (stored.depth()) {
        case 8:
            return Turn<1>(stored, upright, map, firstRow, endRow);
        case 16:
            return Turn<2>(stored, upright, map, firstRow, endRow);
        case 24:
            return Turn<3>(stored, upright, map, firstRow, endRow);
        case 32:
            return Turn<4>(stored, upright, map, firstRow, endRow);
        default:
            return Turn<8>(stored, upright, map, firstRow, endRow);
    }
}

void OrientStoredRows(const uchar* const* rows, QSize storedSize, int bytesPerPixel, QImage& upright,
                      int orientation, int firstRow, int endRow)
{
    orientation = Valid(orientation);
    if (upright.size() != OrientedSize(storedSize, orientation) || upright.depth() != 8 * bytesPerPixel ||
        !TurnsItself(upright))
        throw Exception("向きを直す画像の形式が合いません");
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, storedSize.height());
    if (firstRow >= endRow)
        return;
    const TDestinationMap map = DestinationMap(orientation, storedSize.width(), storedSize.height());
    switch (bytesPerPixel) {
        case 1:
            return TurnStored<1>(rows, storedSize.width(), upright, map, firstRow, endRow);
        case 2:
            return TurnStored<2>(rows, storedSize.width(), upright, map, firstRow, endRow);
        case 3:
            return TurnStored<3>(rows, storedSize.width(), upright, map, firstRow, endRow);
        case 4:
            return TurnStored<4>(rows, storedSize.width(), upright, map, firstRow, endRow);
        default:
            return TurnStored<8>(rows, storedSize.width(), upright, map, firstRow, endRow);
    }
}

QImage OrientImage(QImage stored, int orientation)
{
    orientation = Valid(orientation);
    if (orientation == 1 || stored.isNull())
        return stored;
    // A mirror of a picture that nobody else holds needs no second one.
    if (orientation <= 4 && stored.isDetached())
        return std::move(stored).mirrored(orientation != 4, orientation != 2);
    if (TurnsItself(stored)) {
        QImage upright = NewOrientedImage(stored, orientation);
        OrientRows(stored, upright, orientation, 0, upright.height());
        return upright;
    }
    // Pixels of less than a byte: Qt's own turns.
    switch (orientation) {
        case 2:
        case 3:
        case 4:
            return stored.mirrored(orientation != 4, orientation != 2);
        case 5:
            return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
        case 6:
            return stored.transformed(QTransform().rotate(90));
        case 7:
            return stored.transformed(QTransform().rotate(90)).mirrored(false, true);
        default:
            return stored.transformed(QTransform().rotate(270));
    }
}
