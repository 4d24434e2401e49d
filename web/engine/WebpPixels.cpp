#include "web/engine/WebpPixels.h"

#include <webp/decode.h>

#include "engine/Exceptions.h"
#include "engine/MemoryGuard.h"
#include "engine/PixelLimit.h"

std::optional<TPngPixels> DecodeWebp(const uint8_t* data, uint32_t size)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK || features.width <= 0 ||
        features.height <= 0)
        throw EInvalidGraphic::InvalidBitmap();
    if (features.has_animation)
        return std::nullopt;
    TPngPixels out;
    out.width = features.width;
    out.height = features.height;
    const uint64_t bytes = uint64_t(out.width) * uint64_t(out.height) * 4;
    // The pixel limit first, as the desktop's readers meet it.
    EnsurePixelsWithinLimit(uint64_t(out.width), uint64_t(out.height));
    EnsureMemoryFor(bytes);
    out.pixels.resize(size_t(bytes));
    // Blue, green, red, opacity in memory: Qt's ARGB32 on a little-endian
    // machine, which its plugin decodes into.
    if (!WebPDecodeBGRAInto(data, size, out.pixels.data(), out.pixels.size(), out.width * 4))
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
