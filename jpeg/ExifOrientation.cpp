#include "jpeg/ExifOrientation.h"

#include <QTransform>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <libexif/exif-data.h>

#include "platform/Exceptions.h"
#include "platform/LargeMemory.h"
#include "platform/Streams.h"

namespace {

constexpr uint8_t kMarkerSoi = 0xD8;
constexpr uint8_t kMarkerEoi = 0xD9;
constexpr uint8_t kMarkerSos = 0xDA;
constexpr uint8_t kMarkerApp1 = 0xE1;
constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

struct TExifBlock {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool cut = false;  // the bytes ended inside the segments before the first scan
};

// The body of the first APP1 segment that starts with the Exif header, among
// the segments between the start marker and the first scan. Every step moves
// forward by at least one byte and stays inside the data; a segment that
// does not fit ends the search.
TExifBlock FindExifBlock(const uint8_t* data, size_t size)
{
    const TExifBlock cut{nullptr, 0, true};
    if (size < 2)
        return cut;
    if (data[0] != 0xFF || data[1] != kMarkerSoi)
        return {};
    size_t at = 2;
    for (;;) {
        if (size - at < 2)
            return cut;
        if (data[at] != 0xFF)
            return {};  // no marker where one must be
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        if (marker == kMarkerSos || marker == kMarkerEoi)
            return {};
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length follows
            at += 2;
            continue;
        }
        if (size - at < 4)
            return cut;
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];  // its own two bytes included
        if (length < 2)
            return {};
        if (length > size - at - 2)
            return cut;
        const uint8_t* body = data + at + 4;
        const size_t bodySize = length - 2;
        if (marker == kMarkerApp1 && bodySize >= sizeof kExifHeader &&
            std::memcmp(body, kExifHeader, sizeof kExifHeader) == 0)
            return {body, bodySize, false};
        at += 2 + length;
    }
}

struct TExifDataUnref {
    void operator()(ExifData* exif) const { exif_data_unref(exif); }
};

int OrientationOf(const TExifBlock& block)
{
    std::unique_ptr<ExifData, TExifDataUnref> exif(exif_data_new());
    if (!exif)
        return 1;
    // Read the data as it is: the library's repairs would turn a tag of the
    // wrong type into a right one.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.get(), block.data, unsigned(block.size));
    // Only the main picture's tag: IFD1 describes the thumbnail.
    const ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components != 1 || !entry->data ||
        entry->size < 2)
        return 1;
    const ExifShort value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    return value >= 1 && value <= 8 ? int(value) : 1;
}

bool Transposes(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

int Valid(int orientation)
{
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

}  // namespace

int ReadExifOrientation(const uint8_t* data, size_t size)
{
    if (!data)
        return 1;
    const TExifBlock block = FindExifBlock(data, size);
    return block.data ? OrientationOf(block) : 1;
}

int ReadExifOrientation(TStream& stream)
{
    // The Exif segment is as a rule the first or second of the file: read a
    // little first, and more only while the segments go on past what was read.
    const int64_t start = stream.Position();
    std::vector<uint8_t> head;
    int orientation = 1;
    try {
        for (size_t want = 4096;; want = std::min(want * 4, kExifOrientationBytes)) {
            size_t got = head.size();
            head.resize(want);
            while (got < want) {
                const int32_t n = stream.Read(head.data() + got, int32_t(want - got));
                if (n <= 0)
                    break;
                got += size_t(n);
            }
            head.resize(got);
            const TExifBlock block = FindExifBlock(head.data(), head.size());
            if (block.data)
                orientation = OrientationOf(block);
            if (!block.cut || got < want || want == kExifOrientationBytes)
                break;
        }
    } catch (...) {
        stream.SetPosition(start);
        throw;
    }
    stream.SetPosition(start);
    return orientation;
}

QSize OrientedSize(QSize stored, int orientation)
{
    return Transposes(Valid(orientation)) ? stored.transposed() : stored;
}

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

QPoint StoredToOriented(QPoint p, QSize stored, int orientation)
{
    const int w = stored.width();
    const int h = stored.height();
    const int x = p.x();
    const int y = p.y();
    switch (Valid(orientation)) {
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

QPoint OrientedToStored(QPoint p, QSize stored, int orientation)
{
    const int w = stored.width();
    const int h = stored.height();
    const int u = p.x();
    const int v = p.y();
    switch (Valid(orientation)) {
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
