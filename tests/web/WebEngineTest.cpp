// The web page's engine as an object: its picture in one channel order, its
// turns and view, what a page carries beside its bytes, and input it
// refuses, after which the picture it held stays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AnimationFixtures.h"
#include "engine/AnimatedPage.h"
#include "engine/Exceptions.h"
#include "engine/Orientation.h"
#include "engine/PixelLimit.h"
#include "web/engine/WebEngine.h"
#include "web/engine/WebPicture.h"

namespace {

// A picture whose every pixel differs: red x, green y, blue 7, opacity 255
// (or x * 40 with opacity).
TWebPicture Numbered(int32_t width, int32_t height, int32_t bpp)
{
    TWebPicture p;
    p.width = width;
    p.height = height;
    p.bytesPerPixel = bpp;
    p.alpha = false;
    p.pixels.resize(size_t(width) * size_t(height) * size_t(bpp));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* d = p.Row(y) + size_t(x) * size_t(bpp);
            d[0] = uint8_t(x);
            d[1] = uint8_t(y);
            d[2] = 7;
            if (bpp == 4)
                d[3] = 255;
        }
    return p;
}

// A 24-bit BMP file of width x height, pixel (x, y) red 10x, green 10y,
// blue 200.
std::vector<uint8_t> Bmp(int32_t width, int32_t height)
{
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t size = 54 + rowBytes * uint32_t(height);
    std::vector<uint8_t> b(size, 0);
    const auto put = [&b](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, rowBytes * uint32_t(height), 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const size_t at = 54 + size_t(height - 1 - y) * rowBytes + size_t(x) * 3;
            b[at] = 200;
            b[at + 1] = uint8_t(10 * y);
            b[at + 2] = uint8_t(10 * x);
        }
    return b;
}

}  // namespace

// Every Exif orientation turns the picture as the one point mapping says
// (engine/Orientation.h), for three and four bytes a pixel (the row
// copier's steps for each).
TEST(WebPicture, UprightFollowsThePointMappingForEveryOrientation)
{
    for (const int32_t bpp : {3, 4})
        for (int value = 1; value <= 8; ++value) {
            const TOrientation orientation = OrientationOf(value);
            const TWebPicture stored = Numbered(5, 3, bpp);
            const TWebPicture up = Upright(Numbered(5, 3, bpp), orientation);
            ASSERT_EQ((TGridSize{up.width, up.height}), OrientedSize({5, 3}, orientation)) << value;
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 5; ++x) {
                    const TGridPoint at = StoredToOriented({x, y}, {5, 3}, orientation);
                    ASSERT_EQ(0, std::memcmp(up.Row(at.y) + size_t(at.x) * size_t(bpp),
                                             stored.Row(y) + size_t(x) * size_t(bpp), size_t(bpp)))
                        << "orientation " << value << " bpp " << bpp << " pixel " << x << "," << y;
                }
        }
}

// At full size a picture of four bytes a pixel is its own view (held while
// the view is); three bytes gain an opaque fourth; below full size each
// view pixel averages its square.
TEST(WebPicture, ViewSharesOrMakesThePixels)
{
    auto four = std::make_shared<const TWebPicture>(Numbered(5, 3, 4));
    const TWebView same = ViewOf(four, 5);
    EXPECT_EQ(same.rgba, four->pixels.data());
    EXPECT_EQ(same.shared, four);
    EXPECT_TRUE(same.own.empty());

    const TWebView opaque = ViewOf(std::make_shared<const TWebPicture>(Numbered(5, 3, 3)), 8);
    ASSERT_EQ(opaque.own.size(), size_t(5 * 3 * 4));
    EXPECT_EQ(std::vector<uint8_t>(opaque.rgba + 4 * 6, opaque.rgba + 4 * 7),
              (std::vector<uint8_t>{1, 1, 7, 255}));

    // 5 x 3 at most 2 a side: squares of 3, the last column of two pixels.
    const TWebView small = ViewOf(four, 2);
    ASSERT_EQ(small.width, 2);
    ASSERT_EQ(small.height, 1);
    EXPECT_EQ(std::vector<uint8_t>(small.rgba, small.rgba + 8),
              (std::vector<uint8_t>{1, 1, 7, 255, 4, 1, 7, 255}));
}

// A page comes with its cells' colours, its characters as shown and where
// its runs' digits lie; its size text groups the digits as the window does.
TEST(WebEngine, PageCarriesWhatItShows)
{
    TWebEngine engine;
    const std::vector<uint8_t> bmp = Bmp(40, 40);
    ASSERT_EQ(engine.Load(bmp.data(), uint32_t(bmp.size()), "a.bmp").status, TWebEngine::TLoadStatus::Loaded);
    TPageSettings s;
    s.x0 = 3;
    s.y0 = 5;
    s.n = 32;
    s.glyph = "<";
    const TWebPage page = engine.BuildPage(s, true);
    ASSERT_EQ(page.colours.size(), size_t(32 * 32 * 4));
    for (int32_t i = 0; i < 32; ++i)
        for (int32_t j = 0; j < 32; ++j) {
            const uint8_t* c = &page.colours[(size_t(i) * 32 + size_t(j)) * 4];
            const bool inside = 3 + j < 40 && 5 + i < 40;
            const std::vector<uint8_t> expected =
                inside ? std::vector<uint8_t>{uint8_t(10 * (3 + j)), uint8_t(10 * (5 + i)), 200, 255}
                       : std::vector<uint8_t>{0, 0, 0, 255};
            ASSERT_EQ(std::vector<uint8_t>(c, c + 4), expected) << j << "," << i;
        }
    EXPECT_EQ(page.characters, std::string("<") + '\0');
    ASSERT_FALSE(page.runDigits.empty());
    for (const uint32_t at : page.runDigits)
        ASSERT_EQ(page.bytes.compare(at - 14, 14, "<font color=\"#"), 0) << at;
    const std::string count = std::to_string(page.bytes.size());
    EXPECT_EQ(page.sizeText,
              count.substr(0, count.size() - 3) + "," + count.substr(count.size() - 3) + " バイト");
    EXPECT_NE(page.clipboard.find("charset=UTF-8"), std::string::npos);

    // Without a picture: the empty view's white 256 x 256.
    TWebEngine empty;
    const TCellFrame whole = empty.WholeFrame(40);
    EXPECT_EQ(whole, (TCellFrame{8, 8, 40, 6}));
    const TWebPage white = empty.BuildPage(s, false);
    EXPECT_EQ(std::vector<uint8_t>(white.colours.begin(), white.colours.begin() + 4),
              (std::vector<uint8_t>{255, 255, 255, 255}));
}

// What the engine refuses leaves its picture: an unknown kind, a damaged
// PNG, and browser pixels past the pixel limit (refused before any room is
// taken, as the desktop's readers refuse such a picture).
TEST(WebEngine, RefusedInputKeepsThePicture)
{
    TWebEngine engine;
    const std::vector<uint8_t> bmp = Bmp(4, 3);
    ASSERT_EQ(engine.Load(bmp.data(), uint32_t(bmp.size()), "a.bmp").status, TWebEngine::TLoadStatus::Loaded);
    const uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_THROW(engine.Load(junk, sizeof junk, "a.tiff"), EInvalidGraphic);
    EXPECT_THROW(engine.Load(junk, sizeof junk, "a.png"), EInvalidGraphic);
    EXPECT_THROW(engine.BrowserPixels(1 << 14, 1 << 14), EPictureTooLarge);
    EXPECT_EQ(engine.Load(junk, sizeof junk, "a.gif").status, TWebEngine::TLoadStatus::BrowserDecodes);
    EXPECT_EQ(engine.Width(), 4);
    EXPECT_EQ(engine.Height(), 3);

    // Browser pixels once through: the picture, its opacity seen.
    uint8_t* room = engine.BrowserPixels(2, 1);
    const uint8_t pixels[] = {1, 2, 3, 255, 4, 5, 6, 128};
    std::memcpy(room, pixels, sizeof pixels);
    engine.TakeBrowserPixels();
    EXPECT_EQ(engine.Width(), 2);
    const TWebView view = engine.View(2048);
    EXPECT_EQ(std::vector<uint8_t>(view.rgba, view.rgba + 8), std::vector<uint8_t>(pixels, pixels + 8));
}

namespace {

// アニメーション: an animated GIF's page from the engine's own frames, the
// desktop's page byte for byte; a still picture loaded after it takes the
// still way again.
TEST(WebEngine, AnAnimationsPageIsTheDesktopsPageOfItsFrames)
{
    using animfix::Filled;
    const std::vector<animfix::TRgb> colours = {{255, 0, 0}, {0, 0, 255}};
    const std::string gif =
        animfix::Gif(40, 40, colours, {Filled(0, 0, 40, 40, 0, 0), Filled(5, 5, 10, 10, 1, 30)}, 0);
    TWebEngine engine;
    const auto* bytes = reinterpret_cast<const uint8_t*>(gif.data());
    ASSERT_EQ(engine.Load(bytes, uint32_t(gif.size()), "a.gif").status,
              TWebEngine::TLoadStatus::BrowserDecodes);
    uint8_t* room = engine.BrowserPixels(40, 40);
    for (size_t i = 0; i < size_t(40 * 40); ++i) {
        const uint8_t red[] = {255, 0, 0, 255};
        std::memcpy(room + i * 4, red, 4);
    }
    engine.TakeBrowserPixels();
    TPageSettings settings;
    settings.x0 = 0;
    settings.y0 = 0;
    settings.animate = true;
    const TAnimationCells cells = ComposeAnimationCells(bytes, gif.size(), settings, [](int32_t, int32_t) {
        return TCellFrame{0, 0, 32, 1};
    });
    const TTextArtPage expected = BuildAnimatedPage(settings, cells);
    std::string text = expected.Header;
    for (const std::string& line : expected.Lines)
        text += line;
    text += expected.Footer;
    const TWebPage page = engine.BuildPage(settings, false);
    EXPECT_EQ(page.bytes, text);
    EXPECT_NE(page.bytes.find("@keyframes"), std::string::npos);
    EXPECT_EQ(page.colours.size(), size_t(32 * 32 * 4));  // the first frame's cells
    EXPECT_EQ(page.runDigits.size(), expected.RunDigits.size());

    ASSERT_EQ(engine.Load(bytes, 6, "b.gif").status, TWebEngine::TLoadStatus::BrowserDecodes);
    engine.BrowserPixels(40, 40);
    engine.TakeBrowserPixels();
    EXPECT_EQ(engine.BuildPage(settings, false).bytes.find("@keyframes"), std::string::npos);
}

}  // namespace
