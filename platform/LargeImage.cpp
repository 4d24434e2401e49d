/*
 * Wraps blocks from AllocateLarge in QImages that own them, once the memory guard has let the size
 * through.
 */
#include "platform/LargeImage.h"

#include "engine/Exceptions.h"
#include "engine/LargeMemory.h"
#include "engine/MemoryGuard.h"

namespace {

QImage NewLargeImage(int width, int height, qsizetype bytesPerLine, QImage::Format format)
{
    if (width <= 0 || height <= 0)
        return QImage();
    const uint64_t bytes = uint64_t(bytesPerLine) * uint64_t(height);
    EnsureMemoryFor(bytes);
    void* pixels = AllocateLarge(bytes);
    if (!pixels)
        throw EOutOfMemory();
    // The image calls FreeLarge when its last sharing copy goes; a null image took nothing over,
    // hence the release by hand below.
    QImage image(static_cast<uchar*>(pixels), width, height, bytesPerLine, format, FreeLarge, pixels);
    if (image.isNull()) {
        FreeLarge(pixels);
        throw EOutOfMemory();
    }
    return image;
}

}  // namespace

QImage NewRgb32Image(int width, int height)
{
    return NewLargeImage(width, height, qsizetype(width) * 4, QImage::Format_RGB32);
}

QImage NewBgr24Image(int width, int height)
{
    // Width 5: 15 bytes, plus 3 is 18, masked to 16.
    return NewLargeImage(width, height, (qsizetype(width) * 3 + 3) & ~qsizetype(3), QImage::Format_BGR888);
}
