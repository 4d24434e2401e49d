#include "jpeg/OrientImage.h"

#include <QTransform>
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Exceptions.h"
#include "platform/LargeImage.h"
#include "engine/LargeMemory.h"

// The turns of whole pictures, apart from the tag reader: they need Qt's
// images, the reader and the point mappings do not. The load command's turns
// of a decoded bitmap are here too, so that every turn is in one place.

namespace {

// Copies stored rows [firstRow, endRow) to their upright places (m maps
// stored points to upright ones), in tiles of 64 x 64 so that the upright
// rows a quarter turn writes across stay in the cache.
template <int Bpp>
void TurnStored(const uchar* const* rows, int width, QImage& upright, const TOrientationMap& m, int firstRow,
                int endRow)
{
    constexpr int kTile = 64;
    uchar* const base = upright.bits();
    const qsizetype rowBytes = upright.bytesPerLine();
    const qsizetype stepX = qsizetype(m.alongX.x()) * Bpp + qsizetype(m.alongX.y()) * rowBytes;
    for (int y0 = firstRow; y0 < endRow; y0 += kTile) {
        const int y1 = std::min(endRow, y0 + kTile);
        for (int x0 = 0; x0 < width; x0 += kTile) {
            const int x1 = std::min(width, x0 + kTile);
            for (int y = y0; y < y1; ++y) {
                const qsizetype u = qsizetype(m.alongX.x()) * x0 + qsizetype(m.alongY.x()) * y + m.origin.x();
                const qsizetype v = qsizetype(m.alongX.y()) * x0 + qsizetype(m.alongY.y()) * y + m.origin.y();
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

QImage NewOrientedImage(const QImage& stored, TOrientation orientation)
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
    upright.setDotsPerMeterX(Transposes(orientation) ? stored.dotsPerMeterY() : stored.dotsPerMeterX());
    upright.setDotsPerMeterY(Transposes(orientation) ? stored.dotsPerMeterX() : stored.dotsPerMeterY());
    return upright;
}

void OrientRows(const QImage& stored, QImage& upright, TOrientation orientation, int firstRow, int endRow)
{
    if (upright.size() != OrientedSize(stored.size(), orientation) || upright.depth() != stored.depth() ||
        !TurnsItself(stored))
        throw Exception("向きを直す画像の形式が合いません");
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, upright.height());
    if (firstRow >= endRow)
        return;
    TurnPixels(stored.constBits(), stored.bytesPerLine(), {stored.width(), stored.height()}, upright.bits(),
               upright.bytesPerLine(), stored.depth() / 8, orientation, firstRow, endRow);
}

void OrientStoredRows(const uchar* const* rows, QSize storedSize, int bytesPerPixel, QImage& upright,
                      TOrientation orientation, int firstRow, int endRow)
{
    if (upright.size() != OrientedSize(storedSize, orientation) || upright.depth() != 8 * bytesPerPixel ||
        !TurnsItself(upright))
        throw Exception("向きを直す画像の形式が合いません");
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, storedSize.height());
    if (firstRow >= endRow)
        return;
    const TOrientationMap map = StoredToOrientedMap(storedSize, orientation);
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

QImage OrientImage(QImage stored, TOrientation turn)
{
    using enum TOrientation;
    if (turn == Stored || stored.isNull())
        return stored;
    // Left-right, top-down or both: Qt's mirror.
    const bool mirror = turn == MirrorLeftRight || turn == HalfTurn || turn == MirrorTopDown;
    const bool horizontal = turn != MirrorTopDown;
    const bool vertical = turn != MirrorLeftRight;
    // A mirror of a picture that nobody else holds needs no second one.
    if (mirror && stored.isDetached())
        return std::move(stored).mirrored(horizontal, vertical);
    if (TurnsItself(stored)) {
        QImage upright = NewOrientedImage(stored, turn);
        OrientRows(stored, upright, turn, 0, upright.height());
        return upright;
    }
    // Pixels of less than a byte: Qt's own turns.
    switch (turn) {
        case Transpose:
            return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
        case QuarterClockwise:
            return stored.transformed(QTransform().rotate(90));
        case Transverse:
            return stored.transformed(QTransform().rotate(90)).mirrored(false, true);
        case QuarterAnticlockwise:
            return stored.transformed(QTransform().rotate(270));
        default:
            return stored.mirrored(horizontal, vertical);
    }
}

void TurnRows(const QImage& stored, QImage& upright, TOrientation orientation)
{
    const int height = upright.height();
    const int half = height / 2;
    if (qint64(upright.width()) * height < kTurnOnTwoThreads || std::thread::hardware_concurrency() < 2) {
        OrientRows(stored, upright, orientation, 0, height);
        return;
    }
    // The other thread writes through an image of its own over the same
    // rows, so that the two never touch one image's bookkeeping at once.
    QImage firstHalf(upright.bits(), upright.width(), height, upright.bytesPerLine(), upright.format());
    std::exception_ptr failure;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                OrientRows(stored, firstHalf, orientation, 0, half);
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: all rows here.
        OrientRows(stored, upright, orientation, 0, height);
        return;
    }
    try {
        OrientRows(stored, upright, orientation, half, height);
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (failure)
        std::rethrow_exception(failure);
}
