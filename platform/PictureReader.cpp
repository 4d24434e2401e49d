#include "platform/PictureReader.h"

#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "engine/Exceptions.h"
#include "engine/MemoryGuard.h"
#include "engine/PixelLimit.h"
#include "engine/Streams.h"
#include "platform/PictureLoaders.h"

namespace {

// Qt's limit is one figure for the process: reads share it, and a read that
// needs it raised holds it alone until the limit is back.
std::shared_mutex g_limitLock;

// The bytes that reading a picture of the declared size takes at its
// height: the reader's image in its own pixel format (at 8 bytes a pixel
// when it does not say), and our 32-bit copy when that format is another.
uint64_t BytesToRead(const QImageReader& reader, const QSize& size)
{
    // Sides of up to 2^31 - 1 pixels at up to 8 bytes a pixel pass 64 bits:
    // counted in 128, and anything beyond 64 is more than any memory.
    using Wide = unsigned __int128;
    const Wide pixels = Wide(uint64_t(size.width())) * uint64_t(size.height());
    const QImage::Format format = reader.imageFormat();
    const uint64_t bits =
        format == QImage::Format_Invalid ? 64 : QImage::toPixelFormat(format).bitsPerPixel();
    Wide bytes = (pixels * bits + 7) / 8;
    if (format != QImage::Format_ARGB32 && format != QImage::Format_RGB32)
        bytes += pixels * 4;
    return bytes > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max()
                                                        : uint64_t(bytes);
}

bool AllOpaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

// Our two forms: 32-bit colours, with their opacity only where the picture
// has some pixel that is not opaque.
QImage ToBitmapForm(QImage image)
{
    if (!image.hasAlphaChannel())
        return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    // Opaque everywhere: the same bytes read as plain colours, no copy.
    if (!image.isNull() && AllOpaque(image))
        image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

}  // namespace

QImage ReadImageGuarded(QImageReader& reader)
{
    const std::shared_lock lock(g_limitLock);
    return reader.read();
}

QImage ReadCheckedImage(QImageReader& reader, const QSize& size)
{
    if (!size.isValid())
        return ReadImageGuarded(reader);
    const uint64_t bytes = BytesToRead(reader, size);
    EnsureMemoryFor(bytes);
    EnsurePixelsWithinLimit(uint64_t(size.width()), uint64_t(size.height()));
    const uint64_t megabytes = (bytes >> 20) + 1;
    std::unique_lock lock(g_limitLock);
    const int limit = QImageReader::allocationLimit();
    if (limit == 0 || uint64_t(limit) >= megabytes) {
        lock.unlock();
        return ReadImageGuarded(reader);
    }
    QImageReader::setAllocationLimit(int(std::min<uint64_t>(megabytes, std::numeric_limits<int>::max())));
    QImage image;
    try {
        image = reader.read();
    } catch (...) {
        QImageReader::setAllocationLimit(limit);
        throw;
    }
    QImageReader::setAllocationLimit(limit);
    return image;
}

QImage InBitmapForm(QImage image)
{
    if (image.isNull())
        throw EInvalidGraphic::InvalidBitmap();
    image = ToBitmapForm(std::move(image));
    if (image.isNull())  // no memory for our form
        throw EOutOfMemory();
    return image;
}

QImage ReadQtPicture(TStream& stream, const char* format)
{
    TStreamDevice device(stream);
    QImageReader reader(&device, format);
    return InBitmapForm(ReadCheckedImage(reader, reader.size()));
}

// Each kind by its loader.
QImage ReadPicture(TStream& stream, const char* format)
{
    const std::string_view kind(format);
    if (kind == "png")
        return ReadPngPicture(stream);
    if (kind == "gif")
        return ReadGifPicture(stream);
    if (kind == "webp")
        return ReadWebpPicture(stream);
    if (kind == "tiff")
        return ReadTiffPicture(stream);
    return ReadQtPicture(stream, format);
}
