// Colours as people see them: sRGB and linear light, CIE Lab under D65, and
// the CIEDE2000 difference between two colours. Pure.
#pragma once

#include <cstdint>

#include "engine/Color.h"

struct TLab {
    double L, a, b;
};

// An 8-bit sRGB value in linear light, 0..1.
double SrgbToLinear(uint8_t v);
// Linear light, 0..1, as the nearest 8-bit sRGB value; outside 0..1 clamped.
uint8_t LinearToSrgb(double linear);
// Linear sRGB (D65 white) in CIE Lab.
TLab LinearRgbToLab(double r, double g, double b);
// The resolved colour in CIE Lab.
TLab ColorToLab(TColor c);
// CIEDE2000 (kL = kC = kH = 1).
double DeltaE2000(const TLab& x, const TLab& y);
