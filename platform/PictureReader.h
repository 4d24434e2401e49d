// Reading PNG (our own reader over libpng, engine/PngDecode.h) and the
// picture kinds that Qt's image readers know (GIF, WebP, TIFF) from a
// stream, with the same care as our own BMP reader: the size the file
// declares is checked against the memory before any pixel is read. Each
// kind has its loader, a file of its own (PictureLoaders.h).
#pragma once

#include "platform/GuiOnly.h"

#include <QImage>

class QImageReader;
class TStream;

// Reads the picture of the given Qt format ("png", "gif", "webp", "tiff")
// from the stream's current position to its end; a GIF gives its first
// frame. Returns a Format_ARGB32 image (colours not premultiplied) when some
// pixel is not fully opaque, else a Format_RGB32 one.
//
// A declared size that does not fit in what the system can give raises
// EOutOfMemory before the pixels are read; data that is not a picture of
// the kind, or is damaged, raises EInvalidGraphic (invalid bitmap);
// beyond the pixel limit, EPictureTooLarge. Qt's own limit on a picture's
// memory is raised to what the check allowed, so a picture as large as the
// memory allows loads.
QImage ReadPicture(TStream& stream, const char* format);

// Reads the reader's next image while no other thread changes Qt's limit on
// a picture's memory (it is one figure for the whole process); every read
// through QImageReader goes through here.
QImage ReadImageGuarded(QImageReader& reader);
