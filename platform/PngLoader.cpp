// PNG through our own reader over libpng (engine/PngDecode.h), straight
// into our 32-bit form.
#include <QImage>
#include <QtGlobal>
#include <bit>
#include <cstdint>
#include <utility>

#include "engine/Exceptions.h"
#include "engine/PngDecode.h"
#include "platform/PictureLoaders.h"

namespace {

// libpng's words as Qt messages, as its warnings always were when Qt read
// PNG: the command line keeps them for the picture ("libpng error: ...").
void PngMessage(const char* kind, const char* text)
{
    qWarning("libpng %s: %s", kind, text);
}

class TPngImage : public IPngPixels {
public:
    void Allocate(int32_t width, int32_t height) override
    {
        image = QImage(width, height, QImage::Format_ARGB32);
        if (image.isNull())
            throw EOutOfMemory();
    }
    uint8_t* ScanLine(int32_t y) override { return image.scanLine(y); }

    QImage image;
};

// Our own reader, straight into our form: the bytes are blue, green, red,
// opacity, which is Format_ARGB32 in a little-endian machine's order.
}  // namespace

QImage ReadPngPicture(TStream& stream)
{
    static_assert(std::endian::native == std::endian::little);
    TPngImage pixels;
    if (!ReadPngPixels(stream, pixels, PngMessage))
        pixels.image.reinterpretAsFormat(QImage::Format_RGB32);
    return std::move(pixels.image);
}
