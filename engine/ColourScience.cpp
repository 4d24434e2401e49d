/*
 * Turns colours into CIE Lab and measures the CIEDE2000 distance between two Lab values. A TColor
 * is resolved, made linear channel by channel, taken to XYZ, divided by the white point and passed
 * through LabF. DeltaE2000 works on finished Lab values, so both must come from the same white.
 * Nothing is kept between calls.
 */
#include "engine/ColourScience.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// The D65 white of sRGB, Y = 1.
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteZ = 1.08883;

double LabF(double t)
{
    constexpr double delta = 6.0 / 29.0;
    // The cube root has infinite slope at 0, so below (6/29)^3, about 0.00886, a straight line
    // takes over that meets it in value and slope. LabF(0) = 4/29, which makes L = 0 for black.
    return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

double Degrees(double radians)
{
    return radians * 180 / std::numbers::pi;
}

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

double Pow7(double x)
{
    const double x2 = x * x;
    return x2 * x2 * x2 * x;
}

constexpr double k25Pow7 = 6103515625.0;  // 25^7

}  // namespace

TLab LinearRgbToLab(double r, double g, double b)
{
    // sRGB's primaries to CIE XYZ (IEC 61966-2-1).
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    // This row sums to 1, and the other two to kWhiteX and kWhiteZ, so r = g = b = 1 gives L = 100
    // and a = b = 0, up to rounding. Change the matrix and white together.
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = LabF(x / kWhiteX);
    const double fy = LabF(y);
    const double fz = LabF(z / kWhiteZ);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

TLab ColorToLab(TColor c)
{
    const TColor r = ResolveColor(c);
    return LinearRgbToLab(SrgbToLinear(r.Red()), SrgbToLinear(r.Green()), SrgbToLinear(r.Blue()));
}

// Sharma, Wu and Dalal, "The CIEDE2000 color-difference formula:
// implementation notes, supplementary test data, and mathematical
// observations" (2005), with kL = kC = kH = 1.
double DeltaE2000(const TLab& x, const TLab& y)
{
    const double c1 = std::hypot(x.a, x.b);
    const double c2 = std::hypot(y.a, y.b);
    const double cMean7 = Pow7((c1 + c2) / 2);
    // Near grey g approaches 0.5 and stretches a by half; at high chroma it fades to 0.
    const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + k25Pow7)));
    const double a1 = (1 + g) * x.a;
    const double a2 = (1 + g) * y.a;
    const double cp1 = std::hypot(a1, x.b);
    const double cp2 = std::hypot(a2, y.b);
    // Hue angles in degrees, 0..360; 0 for a neutral colour.
    const auto hue = [](double b, double a) {
        if (a == 0 && b == 0)
            return 0.0;
        const double h = Degrees(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double hp1 = hue(x.b, a1);
    const double hp2 = hue(y.b, a2);

    const double dL = y.L - x.L;
    const double dC = cp2 - cp1;
    double dh = 0;
    if (cp1 * cp2 != 0) {
        dh = hp2 - hp1;
        // Takes the short way round the circle: hues 350 and 10 differ by -340, which becomes 20.
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(Radians(dh / 2));

    const double lMean = (x.L + y.L) / 2;
    const double cpMean = (cp1 + cp2) / 2;
    double hMean = hp1 + hp2;
    // With a neutral colour, whose hue is 0, the sum already is the other colour's hue and must
    // not be halved.
    if (cp1 * cp2 != 0) {
        if (std::abs(hp1 - hp2) <= 180)
            hMean /= 2;
        else
            hMean = hMean < 360 ? (hMean + 360) / 2 : (hMean - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(Radians(hMean - 30)) + 0.24 * std::cos(Radians(2 * hMean)) +
                     0.32 * std::cos(Radians(3 * hMean + 6)) - 0.20 * std::cos(Radians(4 * hMean - 63));
    const double hTurn = (hMean - 275) / 25;
    const double dTheta = 30 * std::exp(-hTurn * hTurn);
    const double cpMean7 = Pow7(cpMean);
    const double rC = 2 * std::sqrt(cpMean7 / (cpMean7 + k25Pow7));
    const double l50 = (lMean - 50) * (lMean - 50);
    const double sL = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sC = 1 + 0.045 * cpMean;
    const double sH = 1 + 0.015 * cpMean * t;
    // The rotation term matters only near hue 275, the blues, where dTheta peaks at 30.
    const double rT = -std::sin(Radians(2 * dTheta)) * rC;

    const double l = dL / sL;
    const double c = dC / sC;
    const double h = dH / sH;
    return std::sqrt(l * l + c * c + h * h + rT * c * h);
}
