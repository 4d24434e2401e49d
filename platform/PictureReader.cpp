#include "platform/PictureReader.h"

#include <QIODevice>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "platform/Exceptions.h"
#include "platform/MemoryGuard.h"
#include "platform/PixelLimit.h"
#include "platform/Streams.h"

namespace {

// Qt's limit is one figure for the process: reads share it, and a read that
// needs it raised holds it alone until the limit is back.
std::shared_mutex g_limitLock;

// The stream from its position on, as the device that Qt's readers read.
// Unbuffered, so that the stream's position is always the device's.
class TStreamDevice : public QIODevice {
public:
    explicit TStreamDevice(TStream& stream) : stream_(stream), start_(stream.Position())
    {
        size_ = std::max<int64_t>(stream.Size() - start_, 0);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }

    bool seek(qint64 pos) override
    {
        if (pos < 0 || pos > size_ || !QIODevice::seek(pos))
            return false;
        stream_.Seek(start_ + pos, TSeekOrigin::soBeginning);
        return true;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Qt's readers call in from C libraries: nothing may be thrown
        // through them, a failed read is an error that they report.
        try {
            qint64 done = 0;
            while (done < maxSize) {
                const int32_t chunk =
                    int32_t(std::min<qint64>(maxSize - done, std::numeric_limits<int32_t>::max()));
                const int32_t got = stream_.Read(data + done, chunk);
                if (got <= 0)
                    break;
                done += got;
            }
            return done;
        } catch (...) {
            return -1;
        }
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    TStream& stream_;
    int64_t start_ = 0;
    int64_t size_ = 0;
};

// Walks a GIF's blocks up to the end of its first frame. Qt's reader shows
// a frame cut off by the end of the file as far as it goes, and sizes the
// picture by the logical screen, which its own size does not tell: a file
// whose first frame is not complete is refused here, and the size returned
// covers both the screen and the frame. Leaves the device at its start.
QSize CheckGif(QIODevice& device)
{
    auto take = [&device](qint64 n) {
        const QByteArray bytes = device.read(n);
        if (bytes.size() != n)
            throw EInvalidGraphic::InvalidBitmap();
        return bytes;
    };
    auto byte = [&take] { return uint8_t(take(1)[0]); };
    auto word = [&take] {
        const QByteArray b = take(2);
        return int(uint8_t(b[0])) | int(uint8_t(b[1])) << 8;
    };
    auto skipTable = [&take](uint8_t flags) {
        if (flags & 0x80)
            take(3 * (qint64(2) << (flags & 7)));
    };
    auto skipSubBlocks = [&byte, &take] {
        for (uint8_t n = byte(); n != 0; n = byte())
            take(n);
    };

    const QByteArray signature = take(6);
    if (signature != "GIF87a" && signature != "GIF89a")
        throw EInvalidGraphic::InvalidBitmap();
    const int screenWidth = word();
    const int screenHeight = word();
    const uint8_t flags = byte();
    take(2);
    skipTable(flags);
    for (;;) {
        const uint8_t kind = byte();
        if (kind == 0x21) {  // an extension
            byte();
            skipSubBlocks();
        } else if (kind == 0x2C) {  // the first frame
            const int left = word();
            const int top = word();
            const int width = word();
            const int height = word();
            skipTable(byte());
            byte();  // the LZW code size
            skipSubBlocks();
            device.seek(0);
            return QSize(std::max(screenWidth, left + width), std::max(screenHeight, top + height));
        } else {  // the trailer before any frame, or no block at all
            throw EInvalidGraphic::InvalidBitmap();
        }
    }
}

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

QImage ReadPicture(TStream& stream, const char* format)
{
    TStreamDevice device(stream);
    const bool gif = std::string_view(format) == "gif";
    const QSize gifSize = gif ? CheckGif(device) : QSize();
    QImageReader reader(&device, format);
    QImage image;
    const QSize size = gif ? gifSize : reader.size();
    if (!size.isValid()) {
        // No size to check: Qt's own limit stands guard.
        image = ReadImageGuarded(reader);
    } else {
        const uint64_t bytes = BytesToRead(reader, size);
        EnsureMemoryFor(bytes);
        EnsurePixelsWithinLimit(uint64_t(size.width()), uint64_t(size.height()));
        const uint64_t megabytes = (bytes >> 20) + 1;
        std::unique_lock lock(g_limitLock);
        const int limit = QImageReader::allocationLimit();
        if (limit == 0 || uint64_t(limit) >= megabytes) {
            lock.unlock();
            image = ReadImageGuarded(reader);
        } else {
            QImageReader::setAllocationLimit(
                int(std::min<uint64_t>(megabytes, std::numeric_limits<int>::max())));
            try {
                image = reader.read();
            } catch (...) {
                QImageReader::setAllocationLimit(limit);
                throw;
            }
            QImageReader::setAllocationLimit(limit);
        }
    }
    if (image.isNull())
        throw EInvalidGraphic::InvalidBitmap();
    image = ToBitmapForm(std::move(image));
    if (image.isNull())  // no memory for our form
        throw EOutOfMemory();
    return image;
}
