// Reading a PNG into 32-bit pixels that the caller keeps, with libpng and
// without Qt: the one PNG reader of the desktop and of the web page. The
// chunks are walked before libpng sees any of them, and only those that
// decide a pixel reach it; 16-bit samples are brought to 8 bits row by row,
// rounded to the nearest (v / 257), as the pages have always had them.
#pragma once

#include <cstdint>

class TStream;

// Where the reader puts the picture: rows of width pixels of four bytes,
// blue, green, red, opacity (not premultiplied); opacity 255 everywhere
// when the picture has none.
class IPngPixels {
public:
    // Called once, after the room has been checked (memory guard, pixel
    // limit), before any row is written. May raise EOutOfMemory.
    virtual void Allocate(int32_t width, int32_t height) = 0;
    // Row y, 0 the top row, width * 4 bytes.
    virtual uint8_t* ScanLine(int32_t y) = 0;
    // Red, green, blue, opacity instead: the web page's order, the
    // browser's and the JPEG library's.
    virtual bool RedFirst() const { return false; }

protected:
    ~IPngPixels() = default;
};

// What libpng says on the way ("error" or "warning", and its text); it
// says nothing on standard error itself.
using TPngMessage = void (*)(const char* kind, const char* text);

// Reads the PNG from the stream's position to its end. Returns whether
// some pixel is not fully opaque.
//
// The chunks are walked first: one that runs past the end of the file, a
// chunk type that is not four letters, a first chunk other than IHDR, and
// image data split by other chunks are damage. libpng then reads the
// signature and the chunks that decide the pixels (every critical one, and
// tRNS) and nothing else, so no text, profile or scale chunk can make it
// allocate what it declares; gAMA, iCCP, sRGB and cHRM, which would change
// no stored sample, are not applied. Palettes, grey, low bit depths and
// tRNS are expanded. The walk and libpng read through one buffer.
//
// Data that is not a PNG, or is damaged, raises EInvalidGraphic (invalid
// bitmap); a picture that does not fit in memory raises EOutOfMemory, and
// one beyond the pixel limit EPictureTooLarge, before it is allocated.
bool ReadPngPixels(TStream& stream, IPngPixels& pixels, TPngMessage message = nullptr);
