// GIF through Qt's reader, which gives the first frame; the file's blocks
// are walked first so that a first frame cut short is refused and the size
// checked is the whole of what Qt will allocate.
#include <QByteArray>
#include <QIODevice>
#include <QImageReader>
#include <QSize>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/Exceptions.h"
#include "platform/PictureLoaders.h"

namespace {

// Walks a GIF's blocks up to the end of its first frame. Qt's reader shows
// a frame cut off by the end of the file as far as it goes, and sizes the
// picture by the logical screen, which its own size does not tell: a file
// whose first frame is not complete is refused here, and the size returned
// covers both the screen and the frame. Leaves the device at its start.
QSize CheckGif(QIODevice& device)
{
    // Through a buffer: a file of many small blocks costs one read of the
    // stream for each buffer's worth, not one for each field.
    QByteArray buffer;
    qint64 used = 0;
    // Copies n bytes into `out`, or passes over them when it is null.
    auto next = [&device, &buffer, &used](qint64 n, char* out) {
        while (n > 0) {
            if (used == buffer.size()) {
                buffer = device.read(64 * 1024);
                used = 0;
                if (buffer.isEmpty())
                    throw EInvalidGraphic::InvalidBitmap();
            }
            const qint64 part = std::min<qint64>(n, buffer.size() - used);
            if (out)
                out = std::copy_n(buffer.constData() + used, part, out);
            used += part;
            n -= part;
        }
    };
    auto skip = [&next](qint64 n) { next(n, nullptr); };
    auto byte = [&next] {
        char b;
        next(1, &b);
        return uint8_t(b);
    };
    auto word = [&next] {
        char b[2];
        next(2, b);
        return int(uint8_t(b[0])) | int(uint8_t(b[1])) << 8;
    };
    auto skipTable = [&skip](uint8_t flags) {
        if (flags & 0x80)
            skip(3 * (qint64(2) << (flags & 7)));
    };
    auto skipSubBlocks = [&byte, &skip] {
        for (uint8_t n = byte(); n != 0; n = byte())
            skip(n);
    };

    char signature[6];
    next(6, signature);
    if (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0)
        throw EInvalidGraphic::InvalidBitmap();
    const int screenWidth = word();
    const int screenHeight = word();
    const uint8_t flags = byte();
    skip(2);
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

}  // namespace

QImage ReadGifPicture(TStream& stream)
{
    TStreamDevice device(stream);
    const QSize size = CheckGif(device);
    QImageReader reader(&device, "gif");
    return InBitmapForm(ReadCheckedImage(reader, size));
}
