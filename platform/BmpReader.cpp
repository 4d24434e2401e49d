/*
 * Decodes a BMP stream into a QImage by handing ReadBmpPixels an adapter that allocates the image
 * once the size is known and then exposes its rows.
 */
#include "platform/BmpReader.h"

#include "platform/LargeImage.h"

namespace {

// The reader's pixels in a Qt image in large-page memory.
class TImagePixels final : public IBmpPixels {
public:
    void Allocate(int width, int height, TBmpPixelForm form) override
    {
        image = form == TBmpPixelForm::Bgr24 ? NewBgr24Image(width, height) : NewRgb32Image(width, height);
    }
    uint8_t* ScanLine(int y) override { return image.scanLine(y); }

    QImage image;
};

}  // namespace

QImage ReadBmp(TStream& stream)
{
    TImagePixels pixels;
    if (!ReadBmpPixels(stream, pixels))
        return QImage();
    // A member is not moved implicitly on return, so std::move is needed to avoid a copy.
    return std::move(pixels.image);
}
