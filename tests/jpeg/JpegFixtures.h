// Test pictures for the JPEG decoder, its benchmark and fuzz seeds: JPEGs
// written with libjpeg's compressor, small edits of their bytes, and a reader
// for the BMP file images the decoder writes; and an error manager for code
// that drives libjpeg itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/internal/JpegGuard.h"

class TMemoryStream;

namespace JpegFixtures {

using TBytes = std::vector<uint8_t>;

// A call state with an error manager that turns every library error into a
// std::runtime_error with the library's message, raised from the guard.
struct TThrowingErrors : TJpegCallState {
    jpeg_error_mgr err{};

    // Sets up the error manager and attaches it and this call state to the
    // object, before jpeg_create_compress or jpeg_create_decompress.
    template <typename Object>
    void AttachTo(Object cinfo)
    {
        jpeg_std_error(&err);
        err.error_exit = ErrorExit;
        Common(cinfo)->err = &err;
        AttachJpegCallState(cinfo, this);
    }

    static void ErrorExit(j_common_ptr cinfo);
};

enum class TColorModel { Rgb, Grey, Cmyk };

struct TJpegOptions {
    int width = 16;
    int height = 16;
    TColorModel color = TColorModel::Rgb;
    bool progressive = false;
    // Progressive in two scans, the DC coefficients and then every AC
    // coefficient at full precision (implies progressive).
    bool twoScans = false;
    int restartInterval = 0;  // MCUs between restart markers; 0 for none
    int quality = 90;
    bool fullChroma = false;  // every component sampled 1 x 1 (no 4:2:0)
    bool chroma422 = false;   // colour halved across only (4:2:2)
    bool jfif = true;         // write the JFIF header (Rgb and Grey only)
    int densityUnit = 0;      // 0 aspect ratio only, 1 dots per inch, 2 dots per cm
    int xDensity = 1;
    int yDensity = 1;
    // Sample c (0-based, in the colour model's order) of pixel (x, y);
    // empty for the built-in picture, DetailSample.
    std::function<uint8_t(int x, int y, int c)> pixel = nullptr;
    // Segments written with jpeg_write_marker after the JFIF header, in
    // order: marker code (JPEG_APP0 + 1 for APP1) and body.
    std::vector<std::pair<int, TBytes>> markers = {};
};

// Compresses a picture; a libjpeg error raises std::runtime_error.
TBytes MakeJpeg(const TJpegOptions& options);

// A photograph-like picture: smooth gradients, a few edges and fine noise.
uint8_t DetailSample(int x, int y, int c);

// The first `keep` bytes.
TBytes CutOff(const TBytes& jpeg, size_t keep);
// Inserts comment segments after the start marker (and after a JFIF header
// right behind it) so that the length becomes an exact multiple, at least 4
// bytes longer than before.
TBytes PadToMultiple(const TBytes& jpeg, size_t multiple);
// Rewrites the width and height in the frame header; the coded data stays
// as it was, so the data ends long before such a picture would.
TBytes WithDimensions(TBytes jpeg, uint16_t width, uint16_t height);

// A small grey progressive JPEG with `scans` scans (at least 2): the
// two-scan file with its AC scan repeated before the end-of-image marker.
// Repeating a first scan at full precision is a valid progression, so the
// library reads every scan without a warning.
TBytes WithScans(int scans);

std::unique_ptr<TMemoryStream> ToStream(const TBytes& bytes);
TBytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const TBytes& bytes);

// A BMP file image taken apart: BITMAPFILEHEADER, BITMAPINFOHEADER, the
// colour table and the pixel rows as stored (bottom row first, with pads).
struct TBmpImage {
    uint8_t type[2] = {};
    uint32_t fileSize = 0;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint32_t dataOffset = 0;
    uint32_t infoSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
    std::vector<uint32_t> colors;  // entries as stored: blue | green << 8 | red << 16 | reserved << 24
    uint32_t rowStride = 0;        // bytes per stored row, a multiple of 4
    std::vector<TBytes> rows;      // as stored: rows[0] is the bottom picture row

    // Blue, green, red of pixel (x, y), y = 0 the top row; 8-bit pixels
    // through the colour table.
    uint32_t Bgr(int x, int y) const;
};

// Raises std::runtime_error when the bytes are too short for what the
// headers say.
TBmpImage ParseBmp(const TBytes& bytes);

// Whether djpeg, the library's own decoder program, was found at build time.
bool HaveDjpeg();
// The BMP file image that `djpeg <options> -bmp` writes for the JPEG; raises
// std::runtime_error when djpeg is missing or fails.
TBytes Djpeg(const TBytes& jpeg, const std::string& options = "");

}  // namespace JpegFixtures
