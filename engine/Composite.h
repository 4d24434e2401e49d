// A pixel with transparency as the page shows it. Every reader of a
// picture's pixels for a page (the export, the copy, the preview, the
// command line) goes through here, so that they all agree.
#pragma once

#include <cstdint>

#include "engine/Color.h"

// The colour laid over the background with the given opacity (0
// transparent, 255 opaque), channel by channel in 8-bit sRGB values:
// (c·a + b·(255 − a)) / 255, rounded to the nearest. That is how a browser
// draws a transparent picture over a page's colour. The background is
// resolved first (a system colour gives the platform's colour); the invalid
// colour (a pixel off the picture) is returned as it is.
TColor CompositeOver(TColor colour, uint8_t alpha, TColor background);

// One channel of the above, for readers that take a row at a time.
inline uint8_t CompositeChannel(uint8_t colour, uint8_t alpha, uint8_t background)
{
    return uint8_t((uint32_t(colour) * alpha + uint32_t(background) * (255u - alpha) + 127u) / 255u);
}
