// Reading a BMP file image (the Windows bitmap file format) into 32-bit RGB
// pixels. Reads the forms that common tools write: 1, 4, 8, 16, 24 and 32
// bits per pixel, RLE8 and RLE4, bit fields, bottom-up and top-down rows,
// and the 12-, 40-, 108- and 124-byte information headers.
#pragma once

#include "platform/GuiOnly.h"

#include <QImage>
#include <cstdint>
#include <optional>

class TStream;
class TMemoryStream;

// Reads from the stream's current position to its end and returns a
// Format_RGB32 image; an empty rest gives a null image. Every size, offset
// and count in the headers is checked against the data before it is used:
// headers that are not a BMP's or contradict themselves raise EInvalidGraphic
// (invalid bitmap); a stream that ends before the data the headers declare
// raises EReadError; a picture that does not fit in memory raises
// EOutOfMemory, checked before it is allocated. After a successful read the
// stream is at its end.
//
// A memory stream is read in place; any other stream row by row, so no
// whole copy of the file is made either way.
QImage ReadBmp(TStream& stream);

// Where the pixel rows of a 24-bit uncompressed BMP lie in its file image:
// such rows are blue, green, red bytes padded to whole 32-bit words, exactly
// what Format_BGR888 shows, so they can be used where they are.
struct TBmpRowsInPlace {
    int width = 0;
    int height = 0;
    bool bottomUp = true;  // the bottom picture row is stored first
    uint64_t offset = 0;   // of the first stored row, from the stream's position
    qsizetype bytesPerLine = 0;
};

// Checks the BMP file image in the memory stream, from its position to its
// end, as ReadBmp does, with the same errors, but reads no pixel: returns
// where its rows lie when they can be used in place (24 bits per pixel,
// uncompressed), std::nullopt for every other form and for an empty rest.
// The stream's position is left as it was.
std::optional<TBmpRowsInPlace> FindRowsInPlace(TMemoryStream& stream);
