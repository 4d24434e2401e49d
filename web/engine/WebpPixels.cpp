#include "web/engine/WebpPixels.h"

#include <webp/decode.h>

#include "engine/Exceptions.h"

std::optional<TWebPicture> DecodeWebp(const uint8_t* data, uint32_t size)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK || features.width <= 0 ||
        features.height <= 0)
        throw EInvalidGraphic::InvalidBitmap();
    if (features.has_animation)
        return std::nullopt;
    // The pixel limit first, as the desktop's readers meet it.
    TWebPicture out;
    AllocatePicture(out, features.width, features.height, 4);
    if (!WebPDecodeRGBAInto(data, size, out.pixels.data(), out.pixels.size(), out.width * 4))
        throw EInvalidGraphic::InvalidBitmap();
    // A file that says it has no opacity is opaque, whatever its pixels
    // hold: Qt's plugin reads it into plain colours then.
    for (size_t i = 3; i < out.pixels.size(); i += 4)
        if (!features.has_alpha)
            out.pixels[i] = 255;
        else
            out.alpha |= out.pixels[i] != 255;
    return out;
}
