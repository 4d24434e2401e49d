// Colours as people see them: CIE Lab under D65, and
// the CIEDE2000 difference between two colours. Pure.
#pragma once

#include <cstdint>

#include "engine/Color.h"
#include "engine/Srgb.h"  // the curve between 8-bit values and linear light

struct TLab {
    double L, a, b;
};

// Linear sRGB (D65 white) in CIE Lab.
TLab LinearRgbToLab(double r, double g, double b);
// The resolved colour in CIE Lab.
TLab ColorToLab(TColor c);
// CIEDE2000 (kL = kC = kH = 1).
double DeltaE2000(const TLab& x, const TLab& y);
