// The settings that shape the library's output, apart from the decoder
// component: the row reader decodes with them too.
#pragma once

#include <cstdint>

struct jpeg_decompress_struct;

// The IDCT method and the dither mode, applied only with Color256.
enum TDctMode : uint8_t { dctInt, dctFast, dctFloat };
enum TDitherMode : uint8_t { dithFS, dithOrdr, dithNone };

// The settings that shape the library's output (colour space, colour
// reduction, IDCT and dither): every decode of ours applies them through
// ApplyOutputSettings, so that two ways of decoding one file give the same
// pixels.
struct TJpegOutputSettings {
    bool grayscale = false;
    bool color256 = false;
    TDctMode dct = dctInt;
    TDitherMode dither = dithFS;
};

// Applies them to a decompression object after jpeg_read_header. Raises
// EIJGJpegError for an IDCT or dither value out of range.
void ApplyOutputSettings(jpeg_decompress_struct* cinfo, const TJpegOutputSettings& settings);

// The output settings of the window's decoder. The window sets its decoder
// up with them, and the command line and the web page decode with them, so
// that all give a file the same pixels.
TJpegOutputSettings WindowOutputSettings();
