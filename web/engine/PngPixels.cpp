/*
 * Lends a TWebPicture to the desktop's PNG reader as its pixel store, so that rows are written
 * straight into the picture returned, with no copy between.
 */
#include "web/engine/PngPixels.h"

#include "engine/Streams.h"
#include "engine/PngDecode.h"

namespace {

class TPixels final : public IPngPixels {
public:
    explicit TPixels(TWebPicture& out) : out_(out) {}
    void Allocate(int32_t width, int32_t height) override
    {
        out_.width = width;
        out_.height = height;
        out_.bytesPerPixel = 4;
        out_.pixels.resize(size_t(width) * size_t(height) * 4);
    }
    uint8_t* ScanLine(int32_t y) override { return out_.Row(y); }
    bool RedFirst() const override { return true; }

private:
    TWebPicture& out_;
};

}  // namespace

TWebPicture DecodePng(const uint8_t* data, uint32_t size)
{
    TSpanStream stream(data, size);
    TWebPicture out;
    TPixels pixels(out);
    // `pixels` refers to `out`, so the reader fills `out` while its result becomes the alpha flag.
    out.alpha = ReadPngPixels(stream, pixels);
    return out;
}
