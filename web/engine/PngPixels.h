// PNG pictures in the web build, decoded with libpng (built from Debian's
// source, the library the desktop's Qt reads PNG with) to the values Qt
// gives the desktop: the stored samples, not premultiplied, with no gamma or
// colour profile applied; palettes, grey and tRNS expanded; 16-bit samples
// brought to 8 bits as Qt does. A browser's canvas keeps colours
// premultiplied, which rounds partly transparent pixels.
#pragma once

#include <cstdint>
#include <vector>

struct TPngPixels {
    int32_t width = 0;
    int32_t height = 0;
    bool alpha = false;           // some pixel is not opaque
    std::vector<uint8_t> pixels;  // blue, green, red, opacity; rows top-down
};

// Raises EInvalidGraphic (invalid bitmap) for data libpng refuses,
// EOutOfMemory or EPictureTooLarge before a picture too large is allocated.
TPngPixels DecodePng(const uint8_t* data, uint32_t size);
