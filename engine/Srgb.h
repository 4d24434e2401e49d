// The sRGB transfer curve, once for the whole program: 8-bit values in
// linear light and back, and the fixed-point table that the cell sums and
// the size limit's merges add up. Pure.
#pragma once

#include <array>
#include <cstdint>

// The curve's two directions over 0..1: an encoded value in linear light,
// and linear light encoded.
double SrgbDecode(double encoded);
double SrgbEncode(double linear);

// An 8-bit sRGB value in linear light, 0..1.
double SrgbToLinear(uint8_t v);
// Linear light, 0..1, as the nearest 8-bit sRGB value; outside 0..1 (and
// NaN) clamped.
uint8_t LinearToSrgb(double linear);

// Linear light in fixed point: 1.0 is 2^kLinearBits. Fine enough that every
// 8-bit value decodes and encodes back to itself, so a run of one colour
// keeps it exactly; a sum over a picture's pixels stays far inside 64 bits.
inline constexpr int kLinearBits = 24;
inline constexpr double kLinearOne = double(1 << kLinearBits);

// Each 8-bit value in that fixed point, rounded to nearest.
const std::array<uint32_t, 256>& LinearTable();
