// Between picture pixels and the pixels of the picture's view (the scroll
// box's visible area, where the frame's Left and Top live). The window turns
// every frame position and size from one into the other here and nowhere
// else, so that a scale of the view has one place to join.
#pragma once

#include <cstdint>

#include "platform/Checked.h"

// The view shows the picture unscaled, scrolled by (ScrollX, ScrollY): the
// picture pixel (x, y) lies at view (x - ScrollX, y - ScrollY), and a length
// of picture pixels is as many view pixels. A result outside the signed
// 32-bit range raises EIntOverflow. Each axis is its own call, so that a
// handler that sets Left and then Top keeps Left when Top overflows.
struct TViewMapping {
    int32_t ScrollX = 0;
    int32_t ScrollY = 0;

    int32_t ViewX(int32_t pictureX) const { return CheckedSub(pictureX, ScrollX); }
    int32_t ViewY(int32_t pictureY) const { return CheckedSub(pictureY, ScrollY); }
    int32_t PictureX(int32_t viewX) const { return CheckedAdd(viewX, ScrollX); }
    int32_t PictureY(int32_t viewY) const { return CheckedAdd(viewY, ScrollY); }
    int32_t ViewLength(int32_t pictureLength) const { return pictureLength; }
};

// The frame's side in picture pixels: n cells of k pixels each.
inline int32_t FrameSide(int32_t n, int32_t k)
{
    return CheckedMul(n, k);
}
