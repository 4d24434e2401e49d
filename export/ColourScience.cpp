/*
 * Converts 8-bit sRGB to linear light and on to CIE Lab, and measures how far apart two Lab
 * colours look. ColorToLab chains the first steps: resolve the colour, decode each channel through
 * a table, then apply the matrix and the Lab curve. DeltaE2000 takes the resulting TLab values and
 * gives the same distance in either order. Nothing is shared but the constant table.
 */
#include "export/ColourScience.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// The sRGB transfer function's inverse, exactly as CellAverage decodes.
double DecodeSrgb(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// f of CIE Lab, with its linear piece near black.
double LabF(double t)
{
    constexpr double delta = 6.0 / 29.0;
    // The pieces meet at t = (6/29)^3, about 0.0089, where both give 6/29.
    return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

double Degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

double SrgbToLinear(uint8_t v)
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[size_t(c)] = DecodeSrgb(c / 255.0);
        return t;
    }();
    return table[v];
}

uint8_t LinearToSrgb(double linear)
{
    // Rounding or mixing can leave a value slightly outside 0..1; it is cut to the nearest end
    // before encoding.
    const double l = std::clamp(linear, 0.0, 1.0);
    const double v = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return uint8_t(std::clamp<long>(std::lround(v * 255), 0, 255));
}

TLab LinearRgbToLab(double r, double g, double b)
{
    // sRGB's primaries to XYZ, over the D65 white's X, Y, Z.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    // No division here, as the white's Y is 1. White (1, 1, 1) gives x, y and z of about 1, hence
    // L near 100 and a and b near 0.
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = LabF(x), fy = LabF(y), fz = LabF(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

TLab ColorToLab(TColor c)
{
    const TColor r = ResolveColor(c);
    return LinearRgbToLab(SrgbToLinear(r.Red()), SrgbToLinear(r.Green()), SrgbToLinear(r.Blue()));
}

double DeltaE2000(const TLab& x, const TLab& y)
{
    // Sharma, Wu and Dalal, "The CIEDE2000 color-difference formula:
    // implementation notes" (2005), step by step.
    const double c1 = std::hypot(x.a, x.b), c2 = std::hypot(y.a, y.b);
    const double cMean = (c1 + c2) / 2;
    const double c7 = std::pow(cMean, 7);
    // Goes from 0.5 for greys towards 0 for strong colours, so a is stretched by up to 1.5 near
    // the neutral axis; b is left as it is.
    const double g = 0.5 * (1 - std::sqrt(c7 / (c7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
    const double cp1 = std::hypot(a1, x.b), cp2 = std::hypot(a2, y.b);
    const auto hue = [](double b, double a) {
        // A grey has no hue; 0 stands in for it, and the tests on cp1 * cp2 below rely on that.
        if (a == 0 && b == 0)
            return 0.0;
        const double h = Degrees(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double hp1 = hue(x.b, a1), hp2 = hue(y.b, a2);

    const double dL = y.L - x.L;
    const double dC = cp2 - cp1;
    double dh = 0;
    if (cp1 * cp2 != 0) {
        dh = hp2 - hp1;
        // Takes the short way round the circle: from 350 to 10 degrees is -340, which becomes 20.
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(Radians(dh / 2));

    const double lMean = (x.L + y.L) / 2;
    const double cpMean = (cp1 + cp2) / 2;
    // If either colour is grey its hue is 0, so the sum is already the other's hue and must not be
    // halved.
    double hMean = hp1 + hp2;
    if (cp1 * cp2 != 0) {
        if (std::abs(hp1 - hp2) <= 180)
            hMean = (hp1 + hp2) / 2;
        else if (hp1 + hp2 < 360)
            hMean = (hp1 + hp2 + 360) / 2;
        else
            hMean = (hp1 + hp2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(Radians(hMean - 30)) + 0.24 * std::cos(Radians(2 * hMean)) +
                     0.32 * std::cos(Radians(3 * hMean + 6)) - 0.20 * std::cos(Radians(4 * hMean - 63));
    // Largest at a mean hue of 275 degrees, in the blues, and fading quickly on both sides; it
    // drives the rotation term rt.
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double cp7 = std::pow(cpMean, 7);
    const double rc = 2 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7)));
    const double l50 = (lMean - 50) * (lMean - 50);
    const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sc = 1 + 0.045 * cpMean;
    const double sh = 1 + 0.015 * cpMean * t;
    const double rt = -std::sin(Radians(2 * dTheta)) * rc;
    const double l = dL / sl, c = dC / sc, h = dH / sh;
    // The last term ties chroma and hue together and can be negative, so it lowers or raises the
    // distance by their signs.
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}
