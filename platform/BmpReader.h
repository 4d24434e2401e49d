// Reading a BMP file image into Qt's images: the reader of
// engine/BmpDecode.h with pictures in large-page memory.
#pragma once

#include "platform/GuiOnly.h"

#include <QImage>

#include "engine/BmpDecode.h"

// Reads from the stream's current position to its end and returns a
// Format_BGR888 image (a 24-bit uncompressed file) or a Format_RGB32 one;
// an empty rest gives a null image. Errors as ReadBmpPixels.
QImage ReadBmp(TStream& stream);
