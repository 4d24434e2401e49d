// The platform's bitmap reads the BMP the decoder writes, in colour and in
// grey: the desktop's side of the decoder's output, so it links the
// platform's pictures (engine_jpeg_tests).
#include <gtest/gtest.h>

#include <vector>

#include "DecodeHarness.h"
#include "JpegFixtures.h"
#include "platform/Graphics.h"

using namespace JpegFixtures;

namespace {

TBytes Decode(const TBytes& jpeg)
{
    TIJGJpeg component;
    TDecodeRun run(component);
    run.Decode(jpeg);
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    return run.bmp;
}

}  // namespace

TEST(BmpOutput, ThePlatformsBitmapReadsBothKinds)
{
    const TBytes colour = Decode(MakeJpeg({.width = 13, .height = 7}));
    const TBytes grey = Decode(MakeJpeg({.width = 13, .height = 7, .color = TColorModel::Grey}));
    for (const TBytes* bytes : std::vector<const TBytes*>{&colour, &grey}) {
        const TBmpImage bmp = ParseBmp(*bytes);
        auto stream = ToStream(*bytes);
        TBitmap bitmap;
        bitmap.LoadFromStream(*stream);
        ASSERT_EQ(bitmap.Width(), 13);
        ASSERT_EQ(bitmap.Height(), 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                const uint32_t bgr = bmp.Bgr(x, y);
                const TColor rgb = TColor((bgr >> 16 & 0xFF) | (bgr & 0xFF00) | (bgr & 0xFF) << 16);
                ASSERT_EQ(bitmap.Pixel(x, y), rgb) << x << "," << y;
            }
    }
}
