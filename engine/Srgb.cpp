#include "engine/Srgb.h"

#include <algorithm>
#include <cmath>

double SrgbDecode(double encoded)
{
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double SrgbEncode(double linear)
{
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

double SrgbToLinear(uint8_t v)
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[size_t(c)] = SrgbDecode(c / 255.0);
        return t;
    }();
    return table[v];
}

uint8_t LinearToSrgb(double linear)
{
    // NaN too goes to 0.
    if (!(linear > 0))
        return 0;
    if (linear >= 1)
        return 255;
    return uint8_t(std::clamp(std::lround(SrgbEncode(linear) * 255), 0L, 255L));
}

const std::array<uint32_t, 256>& LinearTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[size_t(c)] = uint32_t(std::lround(SrgbToLinear(uint8_t(c)) * kLinearOne));
        return t;
    }();
    return table;
}
