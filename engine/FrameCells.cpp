/*
 * Reads cells through a TCellGrid whose rows carry the page's background, not their own.
 */
#include "engine/FrameCells.h"

TFrameCells::TFrameCells(const TPixelRows& rows, const TCellFrame& frame, TColor background)
    : frame_(frame), grid_(Over(rows, background), frame)
{
}

TReadPixel TFrameCells::ReadPixel()
{
    return [this](int32_t x, int32_t y) { return Read(x, y); };
}
