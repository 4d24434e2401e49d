// The ink coverage of each glyph of its cell as browsers draw the page:
// 1 - the mean luminance in linear light of black glyphs on white,
// headless, in Chromium 156.0.8078.149
// and Mozilla Firefox 153.9.0esr, with IPAGothic
// for the square cells and the browsers' own choice of font for the
// plain page, on Debian 12.
// Made by scripts/measure-cells.sh --coverage; remake it with that script
// (after adding characters to bench/export/sample_pages.cpp) rather than edit it.
#pragma once

struct TMeasuredCoverage {
    char32_t Char;
    double PlainChromium, PlainFirefox, SquareChromium, SquareFirefox;
};

// clang-format off
inline constexpr TMeasuredCoverage kMeasuredCoverage[] = {
    {U'●', 0.5224, 0.5261, 0.5748, 0.5788},
    {U'■', 0.6088, 0.5467, 0.5992, 0.6014},
    {U'★', 0.2354, 0.2895, 0.3155, 0.3185},
    {U'▲', 0.4054, 0.3174, 0.3432, 0.3491},
    {U'▼', 0.4092, 0.3306, 0.3641, 0.3637},
    {U'◆', 0.4014, 0.4050, 0.4501, 0.4455},
    {U'○', 0.2104, 0.2195, 0.2364, 0.2414},
    {U'□', 0.2269, 0.2284, 0.2553, 0.2512},
    {U'◎', 0.2968, 0.3454, 0.3664, 0.3799},
    {U'あ', 0.2957, 0.2979, 0.3253, 0.3277},
    {U'永', 0.2903, 0.3018, 0.3194, 0.3319},
    {U'Ａ', 0.1811, 0.1842, 0.1993, 0.2026},
};
// clang-format on
