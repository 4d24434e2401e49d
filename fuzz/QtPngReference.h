// Qt's own PNG reader as the reference that the one PNG reader
// (engine/PngDecode.h, the desktop's and the web page's) is held to in the
// fuzz targets: independent code over the same libpng, which the program
// no longer reads pictures with. Where Qt is known to be wrong or to refuse
// what is sound, nothing is compared.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <cstdint>
#include <cstring>

namespace fuzzref {

inline uint32_t BigEndian32(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// Whether Qt's reader can be the reference for this file, which ours read
// (so its first chunk is IHDR): not for a 16-bit RGB picture with a
// transparent colour, whose rows Qt garbles and leaves partly unwritten, nor
// for a side beyond 1,000,000 pixels, which the limit Qt leaves libpng
// refuses.
inline bool QtIsReference(const uint8_t* data, size_t size)
{
    if (size < 33 || BigEndian32(data + 16) > 1000000 || BigEndian32(data + 20) > 1000000)
        return false;
    if (data[24] != 16 || data[25] != 2)
        return true;
    for (size_t at = 8; at + 8 <= size;) {
        const uint32_t length = BigEndian32(data + at);
        if (std::memcmp(data + at + 4, "tRNS", 4) == 0)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0 || length > size - at - 8)
            break;
        at += size_t(length) + 12;
    }
    return true;
}

// Whether Qt's reader gives the same picture for all the bytes: every
// pixel's colour and opacity, bar the colour of a fully transparent pixel,
// which no page shows (Qt gives a grey picture's transparent grey as
// transparent black). `read` is ours, in Format_ARGB32 or Format_RGB32.
inline bool SameAsQt(const uint8_t* data, size_t size, const QImage& read)
{
    if (!QtIsReference(data, size))
        return true;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "png");
    const QImage qt = reader.read().convertToFormat(QImage::Format_ARGB32);
    const QImage ours = read.convertToFormat(QImage::Format_ARGB32);
    if (qt.isNull() || qt.size() != ours.size())
        return false;
    for (int y = 0; y < qt.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(qt.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
        for (int x = 0; x < qt.width(); ++x)
            if (a[x] != b[x] && (qAlpha(a[x]) != 0 || qAlpha(b[x]) != 0))
                return false;
    }
    return true;
}

}  // namespace fuzzref
