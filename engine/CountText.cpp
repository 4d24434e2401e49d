#include "engine/CountText.h"

#include <cmath>
#include <cstdio>

#include "engine/SizeLimit.h"

std::string GroupedDigits(uint64_t value)
{
    std::string digits = std::to_string(value);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(size_t(i), ",");
    return digits;
}

std::string GroupedDigits(int64_t value)
{
    return value < 0 ? "-" + GroupedDigits(0 - uint64_t(value)) : GroupedDigits(uint64_t(value));
}

std::string ByteCountText(int64_t bytes)
{
    return GroupedDigits(bytes) + " バイト";
}

namespace {

// One decimal, the exact value rounded half away from zero, as the window's
// texts have always written it (printf would round an exact half, such as
// 1.25, to even). Ten times a double is exact in long double.
std::string OneDecimal(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 1e15) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1f", value);
        return buffer;
    }
    const long long tenths = std::llroundl(static_cast<long double>(value) * 10);
    const unsigned long long magnitude = tenths < 0 ? 0 - static_cast<unsigned long long>(tenths) : tenths;
    return (value < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

}  // namespace

std::string DifferenceText(const TColourDifference& difference)
{
    return " (平均色差 " + OneDecimal(difference.mean) + ", 最大 " + OneDecimal(difference.largest) + ")";
}

std::string LimitedByteCountText(int64_t bytes, const TColourDifference& difference)
{
    return ByteCountText(bytes) + DifferenceText(difference);
}

std::string SizeLimitMessage(int64_t maxBytes, int64_t smallest)
{
    return "上限 " + GroupedDigits(maxBytes) + " バイトに収まりません (最小 " + GroupedDigits(smallest) +
           " バイト)";
}
