// GIF through Qt's reader, which gives the first frame; the file's blocks
// are walked first so that a first frame cut short is refused and the size
// checked is the whole of what Qt will allocate.
#include <QImageReader>
#include <QSize>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/ByteReader.h"
#include "engine/Exceptions.h"
#include "engine/Streams.h"
#include "platform/PictureLoaders.h"

namespace {

// Walks a GIF's blocks up to the end of its first frame. Qt's reader shows
// a frame cut off by the end of the file as far as it goes, and sizes the
// picture by the logical screen, which its own size does not tell: a file
// whose first frame is not complete is refused here, and the size returned
// covers both the screen and the frame. Reads the stream from its position
// through the engine's byte reader (one read of the stream for each
// buffer's worth, not one for each field) and leaves it there again.
QSize CheckGif(TStream& stream)
{
    const int64_t start = stream.Position();
    TByteReader in(stream, [] { throw EInvalidGraphic::InvalidBitmap(); });
    auto skipTable = [&in](uint8_t flags) {
        if (flags & 0x80)
            in.Skip(3 * (uint64_t(2) << (flags & 7)));
    };
    auto skipSubBlocks = [&in] {
        for (uint8_t n = in.Byte(); n != 0; n = in.Byte())
            in.Skip(n);
    };

    const uint8_t* signature = in.Take(6);
    if (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0)
        throw EInvalidGraphic::InvalidBitmap();
    const int screenWidth = in.Le16();
    const int screenHeight = in.Le16();
    const uint8_t flags = in.Byte();
    in.Skip(2);
    skipTable(flags);
    for (;;) {
        const uint8_t kind = in.Byte();
        if (kind == 0x21) {  // an extension
            in.Byte();
            skipSubBlocks();
        } else if (kind == 0x2C) {  // the first frame
            const int left = in.Le16();
            const int top = in.Le16();
            const int width = in.Le16();
            const int height = in.Le16();
            skipTable(in.Byte());
            in.Byte();  // the LZW code size
            skipSubBlocks();
            stream.SetPosition(start);
            return QSize(std::max(screenWidth, left + width), std::max(screenHeight, top + height));
        } else {  // the trailer before any frame, or no block at all
            throw EInvalidGraphic::InvalidBitmap();
        }
    }
}

}  // namespace

QImage ReadGifPicture(TStream& stream)
{
    const QSize size = CheckGif(stream);
    TStreamDevice device(stream);
    QImageReader reader(&device, "gif");
    return InBitmapForm(ReadCheckedImage(reader, size));
}
