#include "engine/PixelLimit.h"

#include <atomic>
#include <cstdlib>

#include "engine/CountText.h"

namespace {

// The limit set by Set, or kUnset for the variable's or the default.
constexpr uint64_t kUnset = ~uint64_t(0);
std::atomic<uint64_t> g_set{kUnset};

}  // namespace

EPictureTooLarge::EPictureTooLarge(uint64_t width, uint64_t height, uint64_t limit)
    : Exception("画像が大きすぎます (" + std::to_string(width) + " × " + std::to_string(height) +
                " ピクセル, 上限 " + GroupedDigits(limit) + " ピクセル)")
{
}

EBadPixelLimit::EBadPixelLimit(const std::string& value)
    : Exception(std::string("環境変数 ") + PixelLimit::kVariable + " の値 \"" + value +
                "\" は画素数ではありません (0 以上の整数, 0 は上限なし)")
{
}

namespace PixelLimit {

std::optional<uint64_t> Parse(const std::string& text)
{
    // Eighteen digits stay below 2^63, and far above any memory.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    return value;
}

uint64_t Current()
{
    if (const uint64_t set = g_set.load(std::memory_order_relaxed); set != kUnset)
        return set;
    const char* const variable = std::getenv(kVariable);
    if (!variable || !*variable)
        return kDefault;
    const std::optional<uint64_t> value = Parse(variable);
    if (!value)
        throw EBadPixelLimit(variable);
    return *value;
}

void Set(std::optional<uint64_t> pixels)
{
    g_set.store(pixels ? *pixels : kUnset, std::memory_order_relaxed);
}

}  // namespace PixelLimit

void EnsurePixelsWithinLimit(uint64_t width, uint64_t height)
{
    const uint64_t limit = PixelLimit::Current();
    // Sides are at most 2^32 each here, so their product fits in 64 bits
    // only up to there: compared by division.
    if (limit != 0 && width != 0 && height > limit / width)
        throw EPictureTooLarge(width, height, limit);
}
