// PNG pictures in the web build: the desktop's own reader
// (engine/PngDecode.h, over libpng built from Debian's source) on the
// page's bytes, so that the page's pixels are the desktop's. A browser's
// canvas keeps colours premultiplied, which rounds partly transparent
// pixels.
#pragma once

#include <cstdint>

#include "web/engine/WebPicture.h"

// The picture, four bytes a pixel: red, green, blue, opacity (not
// premultiplied). Raises EInvalidGraphic (invalid bitmap) for data the
// reader refuses, EOutOfMemory or EPictureTooLarge before a picture too
// large is allocated.
TWebPicture DecodePng(const uint8_t* data, uint32_t size);
