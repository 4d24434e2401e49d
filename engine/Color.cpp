#include "engine/Color.h"

#include <array>
#include <optional>

namespace {

// The classic desktop scheme, by system colour index. Index 25 and
// everything from 31 on have no colour.
constexpr std::array<std::optional<TColor>, 31> kSystemColors = {
    TColor::FromRgb(212, 208, 200),  // 0 scroll bar
    TColor::FromRgb(58, 110, 165),   // 1 desktop
    TColor::FromRgb(10, 36, 106),    // 2 active caption
    TColor::FromRgb(128, 128, 128),  // 3 inactive caption
    TColor::FromRgb(212, 208, 200),  // 4 menu
    TColor::FromRgb(255, 255, 255),  // 5 window
    TColor::FromRgb(0, 0, 0),        // 6 window frame
    TColor::FromRgb(0, 0, 0),        // 7 menu text
    TColor::FromRgb(0, 0, 0),        // 8 window text
    TColor::FromRgb(255, 255, 255),  // 9 caption text
    TColor::FromRgb(212, 208, 200),  // 10 active border
    TColor::FromRgb(212, 208, 200),  // 11 inactive border
    TColor::FromRgb(128, 128, 128),  // 12 application workspace
    TColor::FromRgb(10, 36, 106),    // 13 highlight
    TColor::FromRgb(255, 255, 255),  // 14 highlight text
    TColor::FromRgb(212, 208, 200),  // 15 button face
    TColor::FromRgb(128, 128, 128),  // 16 button shadow
    TColor::FromRgb(128, 128, 128),  // 17 grey text
    TColor::FromRgb(0, 0, 0),        // 18 button text
    TColor::FromRgb(212, 208, 200),  // 19 inactive caption text
    TColor::FromRgb(255, 255, 255),  // 20 button highlight
    TColor::FromRgb(64, 64, 64),     // 21 3-D dark shadow
    TColor::FromRgb(212, 208, 200),  // 22 3-D light
    TColor::FromRgb(0, 0, 0),        // 23 tooltip text
    TColor::FromRgb(255, 255, 225),  // 24 tooltip background
    std::nullopt,                    // 25 unused
    TColor::FromRgb(0, 0, 128),      // 26 hot-tracked item
    TColor::FromRgb(166, 202, 240),  // 27 active caption gradient
    TColor::FromRgb(192, 192, 192),  // 28 inactive caption gradient
    TColor::FromRgb(49, 106, 197),   // 29 menu highlight
    TColor::FromRgb(212, 208, 200),  // 30 menu bar
};

}  // namespace

TColor ResolveColor(TColor c)
{
    if (!c.IsSystem())
        return c;
    const uint32_t index = c.Value() & 0xFFu;
    if (index < kSystemColors.size() && kSystemColors[index])
        return *kSystemColors[index];
    return clBlack;
}
