// The picture of the page benchmarks: 99 x 99 pixels, each its own colour,
// so that every cell opens a colour run, the largest page there is.
#pragma once

#include <QImage>

#include "platform/Graphics.h"

namespace bench_page {

inline constexpr int kN = 99;

inline const TBitmap& Picture()
{
    static const TBitmap bitmap = [] {
        QImage image(kN, kN, QImage::Format_RGB32);
        for (int y = 0; y < kN; ++y)
            for (int x = 0; x < kN; ++x)
                image.setPixel(x, y, qRgb(x, y, (x * 7 + y * 13) & 0xFF));
        TBitmap b;
        b.SetImage(image);
        return b;
    }();
    return bitmap;
}

}  // namespace bench_page
