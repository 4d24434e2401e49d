// The platform colour: red in bits 0-7, green 8-15, blue 16-23. Bit 31 set
// marks a system-colour code whose low byte indexes the system colour table;
// all bits set is the invalid colour that a pixel read gives off the picture.
#pragma once

#include <cstdint>

class TColor {
public:
    constexpr TColor() = default;
    constexpr explicit TColor(uint32_t value) : value_(value) {}
    static constexpr TColor FromRgb(uint8_t r, uint8_t g, uint8_t b)
    {
        return TColor(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16);
    }
    static constexpr TColor Invalid() { return TColor(0xFFFFFFFFu); }

    constexpr uint32_t Value() const { return value_; }
    constexpr bool IsSystem() const { return (value_ & 0x80000000u) != 0; }
    constexpr bool IsInvalid() const { return value_ == 0xFFFFFFFFu; }
    constexpr uint8_t Red() const { return uint8_t(value_); }
    constexpr uint8_t Green() const { return uint8_t(value_ >> 8); }
    constexpr uint8_t Blue() const { return uint8_t(value_ >> 16); }

    friend constexpr bool operator==(TColor, TColor) = default;

private:
    uint32_t value_ = 0;
};

inline constexpr TColor clBlack{0x000000u};
inline constexpr TColor clWhite{0xFFFFFFu};
inline constexpr TColor clRed{0x0000FFu};
inline constexpr TColor clYellow{0x00FFFFu};
inline constexpr TColor clWindowText{0x80000008u};
inline constexpr TColor clBtnFace{0x8000000Fu};

// A plain colour unchanged; a system colour looked up in the table, black
// where the table has no entry (index 255 has none, so the invalid colour
// resolves to black).
TColor ResolveColor(TColor c);
