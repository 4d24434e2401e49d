// Colour as people see it: sRGB to linear light and back, CIE Lab (D65)
// and the CIEDE2000 difference between two colours.
#pragma once

#include <cstdint>

#include "platform/Color.h"

struct TLab {
    double L, a, b;
};

double SrgbToLinear(uint8_t v);       // 0..1
uint8_t LinearToSrgb(double linear);  // rounded, clamped
TLab LinearRgbToLab(double r, double g, double b);
TLab ColorToLab(TColor c);  // resolved colour
double DeltaE2000(const TLab& x, const TLab& y);
