/*
 * Blends a colour over a background through the header's CompositeChannel.
 */
#include "engine/Composite.h"

TColor CompositeOver(TColor colour, uint8_t alpha, TColor background)
{
    // The invalid colour must leave here, since its channels would blend as white.
    if (alpha == 255 || colour == TColor::Invalid())
        return colour;
    const TColor b = ResolveColor(background);
    return TColor::FromRgb(CompositeChannel(colour.Red(), alpha, b.Red()),
                           CompositeChannel(colour.Green(), alpha, b.Green()),
                           CompositeChannel(colour.Blue(), alpha, b.Blue()));
}
