// PNG pictures in the web build: the desktop's own reader
// (engine/PngDecode.h, over libpng built from Debian's source) on the
// page's bytes, so that the page's pixels are the desktop's. A browser's
// canvas keeps colours premultiplied, which rounds partly transparent
// pixels.
#pragma once

#include <cstdint>
#include <vector>

struct TPngPixels {
    int32_t width = 0;
    int32_t height = 0;
    bool alpha = false;           // some pixel is not opaque
    std::vector<uint8_t> pixels;  // blue, green, red, opacity; rows top-down
};

// Raises EInvalidGraphic (invalid bitmap) for data the reader refuses,
// EOutOfMemory or EPictureTooLarge before a picture too large is allocated.
TPngPixels DecodePng(const uint8_t* data, uint32_t size);
