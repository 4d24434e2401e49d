// BMP files written byte by byte, for tests and fuzz seeds: every form the
// bitmap reads, and helpers to break them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/internal/BmpFormat.h"

namespace bmpfix {

using BmpFormat::kBitFields;
using BmpFormat::kRgb;
using BmpFormat::kRle4;
using BmpFormat::kRle8;

// What to write: one value per pixel, top row first. The value is a palette
// index for 1, 4 and 8 bits, the raw pixel word for 16 bits, and a colour
// 0xRRGGBB for 24 and 32 bits (with 32-bit bit fields each channel is placed
// into its mask, cut or widened to the mask's width).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> values;
    std::vector<uint32_t> palette;  // 0xRRGGBB
};

// How to write it.
struct Form {
    int bitCount = 24;
    uint32_t compression = kRgb;
    // 12, 40, 52, 56, 108 or 124; any other size from 16 to 64 writes OS/2's
    // second form cut to that size.
    uint32_t headerSize = BmpFormat::kInfoHeaderSize;
    bool topDown = false;           // a negative height; rows stored top row first
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue for bit fields
    // Written in the 56-byte form and larger; with 32-bit bit fields its bits
    // of every pixel are set to 0x80 (which the reader does not use).
    uint32_t alphaMask = 0;
    // The colour count written in the header; -1 writes the palette's size,
    // or 0 when the palette is full.
    int64_t colorsUsed = -1;
};

// A complete BMP file. The palette is written as given (the 12-byte form,
// and an OS/2 form too short for the colour count, always get 2^bits
// entries, padded with black); RLE data is encoded with
// runs, literal stretches, line ends and an end mark.
std::vector<uint8_t> WriteBmp(const Picture& picture, const Form& form);

// The expected colour of pixel (x, y) as 0xRRGGBB, for every form but 16
// bits (for 32-bit bit fields: masks at least 8 bits wide).
uint32_t ExpectedColor(const Picture& picture, const Form& form, int x, int y);

// A picture of width × height pixels with a varied pattern: indices over a
// palette of 2^bits (at most 16) distinct colours for indexed forms, or
// distinct colours for 24 and 32 bits.
Picture Pattern(int width, int height, int bitCount);

// What the JPEG decoder writes: 24-bit bottom-up rows under a 54-byte
// header, or 8-bit with a 256-entry grey ramp under a 1078-byte header.
// Pixel (x, y) has the colour PatternColor(x, y) (24 bits) or the grey
// level (x * 7 + y * 13) & 0xFF (8 bits).
std::vector<uint8_t> DecoderBmp(int width, int height, int bitCount);
uint32_t PatternColor(int x, int y);

// Little-endian stores into a file, for breaking it on purpose; an offset
// past the end raises std::out_of_range.
void Put16(std::vector<uint8_t>& file, size_t offset, uint16_t value);
void Put32(std::vector<uint8_t>& file, size_t offset, uint32_t value);

// Writes bytes to a file (for loading by name).
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A small valid icon file: one 16 × 16 32-bit image whose pixel (x, y) is
// opaque PatternColor(x, y).
std::vector<uint8_t> IconFile();

}  // namespace bmpfix
