// Pictures of the kinds that Qt's readers read for us (PNG, GIF, WebP,
// TIFF), made by the tests themselves: Qt writes PNG, WebP (lossless) and
// TIFF; GIF, which Qt cannot write, is written here byte by byte.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace picfix {

using TBytes = std::vector<uint8_t>;

// How the pattern's opacity runs: opaque everywhere; through 0, partial
// values and 255 across the picture; or only 0 and 255 (for TIFF, which
// keeps colours premultiplied by their opacity and so cannot give back the
// colour of a partly transparent pixel exactly).
enum class TAlpha { None, Steps, Binary };

// A picture of distinct colours, 0xAARRGGBB, not premultiplied.
QImage Pattern(int width, int height, TAlpha alpha = TAlpha::None);

// The picture in a format Qt writes: "png", "webp" (lossless, so the pixels
// come back exactly) or "tiff". Raises std::runtime_error when Qt cannot.
TBytes Encode(const QImage& image, const char* format);

// A GIF of one or more frames over a 16-colour palette (0xRRGGBB). Each
// frame gives one palette index per pixel, top row first, covering the
// whole picture. `transparent` names an index that is transparent in every
// frame (-1: none). The LZW data use only literal codes with a clear code
// every few codes, which every decoder reads.
struct TGifFrame {
    std::vector<uint8_t> indices;
};
TBytes Gif(int width, int height, const std::vector<uint32_t>& palette, const std::vector<TGifFrame>& frames,
           int transparent = -1);

// The 16-colour palette and a frame of the pattern over it, for a GIF whose
// pixels are known: pixel (x, y) has index (x + 3 * y) % 16, offset by
// `shift` (a second frame that differs everywhere).
std::vector<uint32_t> GifPalette();
TGifFrame GifPatternFrame(int width, int height, int shift = 0);

// A PNG chunk: its length, type, data and checksum.
TBytes PngChunk(const char* type, const TBytes& data);
// The PNG with the chunks put in right after its header chunk (IHDR).
TBytes WithPngChunks(const TBytes& png, const std::vector<TBytes>& chunks);

// A 16-bit PNG written byte by byte, not interlaced, of colour type 0
// (grey), 2 (RGB), 4 (grey, opacity) or 6 (RGB, opacity): `samples` holds
// every pixel's samples in the file's order, top row first; `chunks` go
// between the header and the image data (a tRNS, an iCCP, a gAMA).
TBytes Png16(int width, int height, int colourType, const std::vector<uint16_t>& samples,
             const std::vector<TBytes>& chunks = {});
// The 16-bit samples of a PNG chunk (tRNS's transparent colour).
TBytes BigEndian16(const std::vector<uint16_t>& values);

// An uncompressed TIFF of one strip, written byte by byte in any variant,
// also those Qt cannot write or read: the first directory says the bits
// per sample, samples per pixel, colour model (PhotometricInterpretation)
// and sample format (1 unsigned, 3 floating point). The pixels are a
// pattern of bytes.
struct TTiffForm {
    int bitsPerSample = 8;
    int samplesPerPixel = 1;
    int photometric = 1;  // 1 grey, 2 RGB, 3 palette, 5 CMYK
    int sampleFormat = 1;
    bool bigEndian = false;
};
TBytes Tiff(int width, int height, const TTiffForm& form);

// Cuts the file after `keep` bytes; flips the bytes from `from` to `to`
// (fractions of the file's size).
TBytes Cut(const TBytes& bytes, size_t keep);
TBytes Damaged(const TBytes& bytes, double from = 1.0 / 3, double to = 2.0 / 3);

void WriteFile(const std::string& path, const TBytes& bytes);

}  // namespace picfix
