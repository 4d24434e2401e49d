// The largest picture the program takes, counted in pixels: a file of a few
// kilobytes can declare a picture that takes gigabytes and minutes. Every
// reader checks the declared size here before it allocates or decodes
// anything of that size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Exceptions.h"

// A picture above the limit.
class EPictureTooLarge : public Exception {
public:
    EPictureTooLarge(uint64_t width, uint64_t height, uint64_t limit);
};

// KORINA_MAX_PIXELS holds something that is no pixel count.
class EBadPixelLimit : public Exception {
public:
    explicit EBadPixelLimit(const std::string& value);
};

namespace PixelLimit {

// 2^27 pixels: 512 MiB at four bytes a pixel, five times a 24-megapixel
// photograph.
inline constexpr uint64_t kDefault = uint64_t(1) << 27;
inline constexpr const char* kVariable = "KORINA_MAX_PIXELS";

// A whole decimal number of pixels, digits only; 0 is no limit. Nothing
// for anything else (a sign, spaces, a unit, more than 18 digits).
std::optional<uint64_t> Parse(const std::string& text);

// The limit in force (0: none): the one set, else KORINA_MAX_PIXELS, else
// the default. Raises EBadPixelLimit when the variable is set to something
// Parse refuses (an empty variable counts as unset): the limit the user
// meant is unknown, and no picture is taken past a guard that is not known.
uint64_t Current();

// Sets the limit for the whole process (the command line's --max-pixels,
// tests); std::nullopt goes back to the variable and the default.
void Set(std::optional<uint64_t> pixels);

}  // namespace PixelLimit

// Raises EPictureTooLarge when a picture of width x height pixels is above
// the limit in force (and EBadPixelLimit as Current does).
void EnsurePixelsWithinLimit(uint64_t width, uint64_t height);
