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

namespace {

// The power a page's every cell took three times, found instead among the
// linear values where the nearest 8-bit value goes up: SrgbDecode((k -
// 0.5) / 255), exact but for rounding, as the decode is the inverse of the
// encode there (no such value lies between the two pieces' ends). A value
// within a hair of one is encoded with the power, so the answer is the
// encode's always.
class TSrgbEncoder {
public:
    TSrgbEncoder()
    {
        up_[0] = 0;
        for (int k = 1; k < 256; ++k)
            up_[size_t(k)] = SrgbDecode((k - 0.5) / 255);
        up_[256] = 2;
        size_t k = 0;
        for (size_t part = 0; part < kParts; ++part) {
            const double start = double(part) / kParts;
            while (k < 255 && start >= up_[k + 1])
                ++k;
            start_[part] = uint8_t(k);
        }
    }

    // For 0 < linear < 1.
    uint8_t operator()(double linear) const
    {
        size_t k = start_[std::min(size_t(linear * kParts), kParts - 1)];
        while (linear >= up_[k + 1])
            ++k;
        constexpr double hair = 1e-9;
        if (linear - up_[k] <= hair * up_[k] || up_[k + 1] - linear <= hair * up_[k + 1])
            return uint8_t(std::clamp(std::lround(SrgbEncode(linear) * 255), 0L, 255L));
        return uint8_t(k);
    }

private:
    static constexpr size_t kParts = 4096;
    std::array<double, 257> up_{};
    std::array<uint8_t, kParts> start_{};
};

}  // namespace

uint8_t LinearToSrgb(double linear)
{
    // NaN too goes to 0.
    if (!(linear > 0))
        return 0;
    if (linear >= 1)
        return 255;
    static const TSrgbEncoder encoder;
    return encoder(linear);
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
