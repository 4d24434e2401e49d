// Reading a BMP file image (the Windows bitmap file format) into pixels
// that the caller keeps, without Qt. Reads the forms that common tools
// write: 1, 4, 8, 16, 24 and 32 bits per pixel, RLE8 and RLE4, bit fields,
// bottom-up and top-down rows, the 12-, 40-, 52-, 56-, 108- and 124-byte
// information headers and OS/2's 16- to 64-byte one. platform/BmpReader.h
// reads into Qt's images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class TStream;
class TMemoryStream;

// The two forms the reader gives: the rows of a 24-bit uncompressed file as
// they are (blue, green, red, each row padded to whole 32-bit words), and
// for every other form 32-bit pixels 0xFFRRGGBB in the machine's order.
enum class TBmpPixelForm { Bgr24, Rgb32 };

// Where the reader puts the picture.
class IBmpPixels {
public:
    // Called once, after the room has been checked (memory guard, pixel
    // limit), before any row is written. May raise EOutOfMemory.
    virtual void Allocate(int width, int height, TBmpPixelForm form) = 0;
    // Row y, 0 the top row: width * 3 bytes (Bgr24, padded to whole 32-bit
    // words) or width 32-bit pixels (Rgb32).
    virtual uint8_t* ScanLine(int y) = 0;

protected:
    ~IBmpPixels() = default;
};

// Reads from the stream's current position to its end into pixels; an empty
// rest gives false and allocates nothing. Every size, offset and count in
// the headers is checked against the data before it is used: headers that
// are not a BMP's or contradict themselves raise EInvalidGraphic (invalid
// bitmap); a stream that ends before the data the headers declare raises
// EReadError; a picture that does not fit in memory raises EOutOfMemory,
// checked before it is allocated. After a successful read the stream is at
// its end.
//
// A memory stream is read in place; any other stream row by row, so no
// whole copy of the file is made either way.
bool ReadBmpPixels(TStream& stream, IBmpPixels& pixels);

// Where the pixel rows of a 24-bit uncompressed BMP lie in its file image:
// such rows are blue, green, red bytes padded to whole 32-bit words, exactly
// what Format_BGR888 shows, so they can be used where they are.
struct TBmpRowsInPlace {
    int width = 0;
    int height = 0;
    bool bottomUp = true;  // the bottom picture row is stored first
    uint64_t offset = 0;   // of the first stored row, from the stream's position
    ptrdiff_t bytesPerLine = 0;
};

// Checks the BMP file image in the memory stream, from its position to its
// end, as ReadBmpPixels does, with the same errors, but reads no pixel:
// returns where its rows lie when they can be used in place (24 bits per
// pixel, uncompressed), std::nullopt for every other form and for an empty
// rest. The stream's position is left as it was.
std::optional<TBmpRowsInPlace> FindRowsInPlace(TMemoryStream& stream);
