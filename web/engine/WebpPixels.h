// WebP pictures in the web build, decoded with libwebp (built from Debian's
// source of the libwebp the desktop's Qt plugin links) as that plugin
// decodes a still picture: the stored colours and opacity, not
// premultiplied. A browser's canvas would round partly transparent pixels.
#pragma once

#include <cstdint>
#include <optional>

#include "web/engine/WebPicture.h"

// The same form as a PNG's picture (web/engine/PngPixels.h). Nothing for an
// animation, whose first frame the browser's decoder gives (the desktop
// composes it on a canvas of its own). Raises EInvalidGraphic (invalid
// bitmap) for data libwebp refuses, EOutOfMemory or EPictureTooLarge
// before a picture too large is allocated.
std::optional<TWebPicture> DecodeWebp(const uint8_t* data, uint32_t size);
