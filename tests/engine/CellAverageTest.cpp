/*
 * Checks the averaging of square pixel blocks in linear light by three routes that must agree:
 * AverageBlock for one block, TCellGrid for a frame of N x N blocks over a picture in memory, and
 * TCellSums for rows handed over one by one. AverageBlock is held to fixed colours, the grid to
 * AverageBlock, and the sums to the grid. In a frame, cell (j, i) covers the K x K pixels from (X0
 * + j * K, Y0 + i * K), but the grid is asked for it at (X0 + j, Y0 + i), so that a page can treat
 * cells as pixels.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/CellAverage.h"
#include "engine/TextArtPage.h"
#include "engine/Exceptions.h"

namespace {

using TPixelFn = std::function<TColor(int x, int y)>;

// A picture held as the bitmap holds one: rows of blue, green, red (and an
// unused byte for 4-byte pixels), top-down or bottom-up, with padding.
struct TPicture {
    int32_t width = 0;
    int32_t height = 0;
    // Bytes, not bits: 3 or 4 in these tests.
    int32_t bpp = 3;
    bool bottomUp = false;
    // Distance between neighbouring rows in memory, padding included; it stays positive, and
    // strided carries the sign for bottom-up rows.
    ptrdiff_t rowBytes = 0;
    std::vector<uint8_t> bytes;
    // Points into bytes, so it is set once the buffer has its final size.
    TStridedRows strided;

    TPicture(int32_t w, int32_t h, const TPixelFn& pixel, int32_t bytesPerPixel = 3,
             bool bottomUpRows = false, int32_t pad = 0)
        : width(w), height(h), bpp(bytesPerPixel), bottomUp(bottomUpRows)
    {
        rowBytes = ptrdiff_t(w) * bpp + pad;
        // The extra byte gives an empty picture a buffer of one byte, so its row pointer isn't
        // null.
        bytes.assign(size_t(rowBytes) * size_t(h) + 1, 0xEE);  // pads and the unused byte hold junk
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = RowPtr(y) + ptrdiff_t(x) * bpp;
                const TColor c = pixel(x, y);
                p[0] = c.Blue();
                p[1] = c.Green();
                p[2] = c.Red();
            }
        // The first row is the top one wherever it lies. For a bottom-up picture 2 rows high with
        // rowBytes 10, row 0 starts at byte 10 and the stride is -10, so row 1 is found at byte 0.
        strided = {RowPtr(0), bottomUp ? -rowBytes : rowBytes};
    }
    // A copy's strided would still point into the bytes of the picture it was copied from.
    TPicture(const TPicture&) = delete;

    uint8_t* RowPtr(int y)
    {
        // Without the test for height 0, a bottom-up empty picture would compute row -1, before
        // the buffer.
        return height == 0 ? bytes.data() : bytes.data() + (bottomUp ? height - 1 - y : y) * rowBytes;
    }
    // The rows refer to this picture's bytes, so the picture must outlive whatever reads through
    // them.
    TPixelRows Rows() const { return strided.Rows(width, height, bpp); }

    // The pixel read of the page builder today: the invalid colour off it.
    TColor Plain(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return TColor::Invalid();
        const uint8_t* p = strided.First + y * strided.Stride + ptrdiff_t(x) * bpp;
        return TColor::FromRgb(p[2], p[1], p[0]);
    }
};

TPixelFn Solid(TColor c)
{
    return [c](int, int) { return c; };
}

// An even block side gives equal numbers of both colours wherever the block starts, so the
// averages in the tests don't depend on its origin.
TPixelFn Checkerboard(TColor a, TColor b)
{
    return [a, b](int x, int y) { return (x + y) % 2 == 0 ? a : b; };
}

// Every pixel different, with detail at every scale.
TColor Busy(int x, int y)
{
    return TColor::FromRgb(uint8_t(x * 37 + y * 11), uint8_t(x * x + 3 * y), uint8_t((x ^ y) * 29 + 7));
}

// Joins header, lines and footer, so two pages are compared as one string.
std::string Page(const TTextArtPage& page)
{
    std::string s = page.Header;
    for (const std::string& line : page.Lines)
        s += line;
    return s + page.Footer;
}

const std::string kGlyph = "\x81\x9C";

}  // namespace

TEST(AverageBlock, AveragesInLinearLight)
{
    const TColor grey(0x808080);
    const TColor red = TColor::FromRgb(255, 0, 0);
    const TColor blue = TColor::FromRgb(0, 0, 255);
    struct Case {
        const char* name;
        int32_t w, h;
        TPixelFn pixel;
        int32_t x, y, k;
        TColor expected;
    };
    // Averages are taken on light, not on stored values. Black and white average to 0.5, which
    // encodes to 188, 0xBC; 100 and 200 give 160 rather than 150; 10, 20, 30 and 40 give 27 rather
    // than 25. Pixels off the picture count as black and stay in the divisor: from (6, -2) with K
    // 4, 4 of 16 pixels are white, and 0.25 encodes to 137, 0x89.
    const Case cases[] = {
        {"one colour", 8, 8, Solid(TColor::FromRgb(10, 200, 77)), 1, 2, 5, TColor::FromRgb(10, 200, 77)},
        {"checkerboard 2", 8, 8, Checkerboard(clBlack, clWhite), 0, 0, 2, TColor(0xBCBCBC)},
        {"checkerboard 4, odd origin", 8, 8, Checkerboard(clBlack, clWhite), 3, 1, 4, TColor(0xBCBCBC)},
        {"red and blue", 8, 8, Checkerboard(red, blue), 0, 0, 4, TColor::FromRgb(188, 0, 188)},
        {"100 and 200", 8, 8, Checkerboard(TColor(0x646464), TColor(0xC8C8C8)), 2, 2, 2, TColor(0xA0A0A0)},
        {"four greys", 2, 2,
         [](int x, int y) {
             const uint8_t v = uint8_t(10 * (1 + x + 2 * y));
             return TColor::FromRgb(v, v, v);
         },
         0, 0, 2, TColor(0x1B1B1B)},
        {"left half outside", 8, 8, Solid(clWhite), -2, 0, 4, TColor(0xBCBCBC)},
        {"bottom half outside", 8, 8, Solid(clWhite), 0, 6, 4, TColor(0xBCBCBC)},
        {"three quarters outside", 8, 8, Solid(clWhite), 6, -2, 4, TColor(0x898989)},
        {"one quarter outside", 8, 8, Solid(clWhite), -1, 0, 2, TColor(0xBCBCBC)},
        {"all outside", 8, 8, Solid(clWhite), 8, 0, 3, clBlack},
        {"far outside", 8, 8, Solid(clWhite), INT32_MIN, INT32_MAX - 1, 2, clBlack},
        {"K 1 is the pixel", 8, 8, Busy, 5, 3, 1, Busy(5, 3)},
        {"K 1 off the picture is black", 8, 8, Solid(grey), -1, 3, 1, clBlack},
        {"empty picture", 0, 0, Solid(grey), 0, 0, 2, clBlack},
    };
    for (const Case& c : cases) {
        // Both pixel sizes must give the same colour; 3 bytes are tried bottom-up with one pad
        // byte, 4 bytes top-down without padding.
        for (int bpp : {3, 4}) {
            const TPicture picture(c.w, c.h, c.pixel, bpp, bpp == 3, bpp == 3 ? 1 : 0);
            EXPECT_EQ(AverageBlock(picture.Rows(), c.x, c.y, c.k).Value(), c.expected.Value())
                << c.name << ", " << bpp << " bytes per pixel";
        }
    }
}

// Every 8-bit value in every channel survives decoding to linear light and
// encoding back: a block of one colour keeps that colour exactly.
TEST(AverageBlock, OneColourComesBackExactly)
{
    for (int v = 0; v < 256; ++v) {
        // Red counts up, green counts down, and v * 7 modulo 256 also meets every value once,
        // since 7 is odd; so the 256 rounds cover each channel in full.
        const TColor c = TColor::FromRgb(uint8_t(v), uint8_t(255 - v), uint8_t(v * 7));
        const TPicture picture(3, 3, Solid(c));
        ASSERT_EQ(AverageBlock(picture.Rows(), 0, 0, 3).Value(), c.Value()) << v;
    }
}

TEST(AverageBlock, RejectsBadArguments)
{
    const TPicture picture(4, 4, Busy);
    EXPECT_THROW(AverageBlock(picture.Rows(), 0, 0, 0), Exception);
    TPixelRows rows = picture.Rows();
    rows.BytesPerPixel = 2;
    EXPECT_THROW(AverageBlock(rows, 0, 0, 2), Exception);
    // Takes the rows afresh, so that the null Row is the one thing wrong.
    rows = picture.Rows();
    rows.Row = nullptr;
    EXPECT_THROW(AverageBlock(rows, 0, 0, 2), Exception);
}

// The grid reads each cell as the lone block of that cell would be, for
// frames inside, across every edge of and beyond the picture.
TEST(CellGrid, CellsAreTheirBlocks)
{
    const TPicture picture(23, 17, Busy);
    // N and K are the last two numbers. {20, 15, 3, 2} runs past the right and bottom edges, {-30,
    // 0, 4, 8} reaches from x -30 to 1, and the frame at INT32_MIN lies wholly off the picture.
    const TCellFrame frames[] = {
        {0, 0, 5, 3},    {1, 2, 4, 4},  {-5, -7, 6, 5}, {20, 15, 3, 2}, {-30, 0, 4, 8},
        {-2, -2, 10, 3}, {0, 0, 1, 23}, {30, 40, 2, 2}, {-1, 5, 7, 1},  {INT32_MIN, INT32_MIN, 3, 2},
    };
    for (const TCellFrame& f : frames) {
        TCellGrid grid(picture.Rows(), f);
        for (int32_t i = 0; i < f.N; ++i)
            for (int32_t j = 0; j < f.N; ++j) {
                // The product and sum are made in 64 bits and then narrowed. For frame {1, 2, 4,
                // 4} and j = 2 the block starts at x = 1 + 8 = 9, while the grid is asked for x =
                // 1 + 2 = 3.
                const int32_t bx = int32_t(int64_t(f.X0) + int64_t(j) * f.K);
                const int32_t by = int32_t(int64_t(f.Y0) + int64_t(i) * f.K);
                ASSERT_EQ(grid.Cell(f.X0 + j, f.Y0 + i).Value(),
                          AverageBlock(picture.Rows(), bx, by, f.K).Value())
                    << "frame (" << f.X0 << ", " << f.Y0 << ") N " << f.N << " K " << f.K << ", cell " << j
                    << ", " << i;
            }
    }
}

// Red first (the JPEG library's and the browser's order) or blue first, with
// opacity or without: the same pixels give the same cells, at K = 1 (the
// pixel itself) and over blocks.
TEST(CellGrid, ChannelOrderDoesNotMatter)
{
    constexpr int32_t w = 19, h = 13;
    for (const int32_t bpp : {3, 4})
        for (const bool alpha : {false, true}) {
            // Opacity sits in the fourth byte, which 3-byte pixels don't have.
            if (alpha && bpp == 3)
                continue;
            std::vector<uint8_t> blueFirst(size_t(w) * h * size_t(bpp)), redFirst(blueFirst.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const TColor c = Busy(x, y);
                    uint8_t* b = &blueFirst[(size_t(y) * w + size_t(x)) * size_t(bpp)];
                    uint8_t* r = &redFirst[(size_t(y) * w + size_t(x)) * size_t(bpp)];
                    // Blue and red swap places and green stays in the middle, so the two buffers
                    // hold one picture in both orders.
                    b[0] = r[2] = c.Blue();
                    b[1] = r[1] = c.Green();
                    b[2] = r[0] = c.Red();
                    // The same varying opacity in both buffers, so a difference between the cells
                    // can come from the channel order alone.
                    if (bpp == 4)
                        b[3] = r[3] = uint8_t(x * 13 + y * 7);
                }
            const TStridedRows b{blueFirst.data(), ptrdiff_t(w) * bpp},
                r{redFirst.data(), ptrdiff_t(w) * bpp};
            TPixelRows bRows = b.Rows(w, h, bpp), rRows = r.Rows(w, h, bpp);
            bRows.Alpha = rRows.Alpha = alpha;
            bRows.Background = rRows.Background = TColor::FromRgb(10, 200, 90);
            rRows.RedFirst = true;
            // The K 1 frame crosses the left edge; the K 3 frame covers x -3 to 17 and y -2 to 18,
            // so it crosses the left, top and bottom edges of the 19 x 13 picture.
            for (const TCellFrame& frame : {TCellFrame{-2, 1, 8, 1}, TCellFrame{-3, -2, 7, 3}}) {
                TCellGrid expected(bRows, frame), grid(rRows, frame);
                for (int32_t i = 0; i < frame.N; ++i)
                    for (int32_t j = 0; j < frame.N; ++j)
                        ASSERT_EQ(grid.Cell(frame.X0 + j, frame.Y0 + i).Value(),
                                  expected.Cell(frame.X0 + j, frame.Y0 + i).Value())
                            << "bpp " << bpp << " alpha " << alpha << " K " << frame.K << " cell " << j
                            << ", " << i;
            }
        }
}

// Whatever the row storage, the same pixels give the same cells.
TEST(CellGrid, RowStorageDoesNotMatter)
{
    const TPicture reference(31, 29, Busy, 4);
    // The elements are built in place from their braces, which TPicture needs because it can't be
    // copied.
    const TPicture layouts[] = {
        {31, 29, Busy, 3},
        {31, 29, Busy, 3, true, 3},  // a 24-bit BMP: bottom-up, rows padded to 4 bytes
        {31, 29, Busy, 4, true},     // a 32-bit BMP
        {31, 29, Busy, 3, false, 7},
    };
    // Covers x -3 to 32 and y 2 to 37, past three edges of the 31 x 29 picture, so a wrong row
    // start or stride would also show at the borders.
    const TCellFrame frame{-3, 2, 9, 4};
    TCellGrid expected(reference.Rows(), frame);
    for (const TPicture& layout : layouts) {
        TCellGrid grid(layout.Rows(), frame);
        for (int32_t i = 0; i < frame.N; ++i)
            for (int32_t j = 0; j < frame.N; ++j)
                ASSERT_EQ(grid.Cell(frame.X0 + j, frame.Y0 + i).Value(),
                          expected.Cell(frame.X0 + j, frame.Y0 + i).Value())
                    << "bpp " << layout.bpp << " bottom-up " << layout.bottomUp << " cell " << j << ", " << i;
    }
}

// At K 1 the page is the plain page of one pixel per cell, byte for byte.
TEST(CellGrid, PageAtK1IsThePlainPage)
{
    const TPicture busy(40, 30, Busy, 3, true, 0);
    // Busy changes colour from pixel to pixel, while runs has areas of 5 x 3 pixels in one colour,
    // so both short and long colour runs reach the page builder.
    const TPicture runs(
        40, 30, [](int x, int y) { return (x / 5 + y / 3) % 2 ? clBlack : TColor(0x123456); }, 4);
    const struct {
        int32_t x0, y0, n;
    } frames[] = {{0, 0, 32}, {5, 3, 32}, {-10, -4, 33}, {20, 20, 40}, {-50, 0, 32}, {0, 0, 99}};
    for (const TPicture* picture : {&busy, &runs})
        for (const auto& f : frames) {
            // The reference page reads the pixels directly and gets the invalid colour off the
            // picture. Several frames reach past the edges, the one with 99 cells a side far
            // beyond 40 x 30, so the grid's reading there must lead to the same text.
            const TTextArtPage plain =
                BuildTextArtPage([picture](int32_t x, int32_t y) { return picture->Plain(x, y); }, f.x0, f.y0,
                                 f.n, kGlyph, "題", clWhite);
            TCellGrid grid(picture->Rows(), {f.x0, f.y0, f.n, 1});
            const TTextArtPage cells =
                BuildTextArtPage(grid.ReadPixel(), f.x0, f.y0, f.n, kGlyph, "題", clWhite);
            EXPECT_EQ(Page(cells), Page(plain)) << "frame (" << f.x0 << ", " << f.y0 << ") N " << f.n;
        }
}

// A page of 2 x 2 cells over a 4 x 4 checkerboard: every cell is #BCBCBC,
// so the page is one run.
TEST(CellGrid, PageOfAveragedCells)
{
    const TPicture picture(4, 4, Checkerboard(clBlack, clWhite));
    // Two cells a side of 2 pixels cover the 4 x 4 picture exactly; the page is then built for N
    // 2, counted in cells.
    TCellGrid grid(picture.Rows(), {0, 0, 2, 2});
    const TTextArtPage page = BuildTextArtPage(grid.ReadPixel(), 0, 0, 2, kGlyph, "", clWhite);
    ASSERT_EQ(page.Lines.size(), 3u);
    // The colour is opened once and carries over the line break, so the second row has no font
    // tag, and the closing tag is a line of its own after the two rows.
    EXPECT_EQ(page.Lines[0], "<font color=\"#BCBCBC\">" + kGlyph + kGlyph + "<BR>\r\n");
    EXPECT_EQ(page.Lines[1], kGlyph + kGlyph + "<BR>\r\n");
    EXPECT_EQ(page.Lines[2], "</font>");
}

TEST(CellGrid, RejectsFramesBeyondTheCoordinates)
{
    const TPicture picture(4, 4, Busy);
    // N must be 1 to 99 and K at least 1. Besides that the frame's end, X0 + N * K or Y0 + N * K,
    // must fit in 32 bits: INT32_MAX - 63 + 64 is one too many, while INT32_MAX - 64 + 64, the
    // accepted frame at the end, just fits. In "N times K" the product 99 * 42949672 is already
    // too large.
    const struct {
        const char* name;
        TCellFrame frame;
        bool overflow;
    } cases[] = {
        {"N 0", {0, 0, 0, 1}, false},
        {"N 100", {0, 0, 100, 1}, false},
        {"K 0", {0, 0, 32, 0}, false},
        {"K negative", {0, 0, 32, -3}, false},
        {"N times K", {0, 0, 99, INT32_MAX / 50}, true},
        {"far right edge", {INT32_MAX - 40, 0, 32, 2}, true},
        {"far bottom edge", {0, INT32_MAX - 63, 32, 2}, true},
    };
    for (const auto& c : cases) {
        if (c.overflow)
            EXPECT_THROW(TCellGrid(picture.Rows(), c.frame), EIntOverflow) << c.name;
        else
            EXPECT_THROW(TCellGrid(picture.Rows(), c.frame), Exception) << c.name;
    }
    // The last frame that still fits.
    EXPECT_NO_THROW(TCellGrid(picture.Rows(), {INT32_MAX - 64, INT32_MAX - 64, 32, 2}));
}

TEST(WholePictureFrame, CoversTheLargestCentredSquare)
{
    // K is the shorter side divided by N, rounded down but at least 1, and the rest is split on
    // both sides. For 6000 x 4000 and N 99, K is 4000 / 99 = 40, the square is 3960 a side, and
    // the origin is (2040 / 2, 40 / 2) = (1020, 20). A picture smaller than N gives a negative
    // origin, halved downwards: (21 - 32) / 2 becomes -6, not -5.
    const struct {
        const char* name;
        int32_t w, h, n;
        TCellFrame expected;
    } cases[] = {
        {"square, exact", 990, 990, 99, {0, 0, 99, 10}},
        {"square, a rest", 1000, 1000, 99, {5, 5, 99, 10}},
        {"square, odd rest", 1001, 1001, 99, {5, 5, 99, 10}},
        {"landscape", 6000, 4000, 99, {1020, 20, 99, 40}},
        {"portrait", 3000, 4500, 32, {12, 762, 32, 93}},
        {"exactly N", 32, 50, 32, {0, 9, 32, 1}},
        {"smaller than N", 20, 10, 32, {-6, -11, 32, 1}},
        {"smaller, odd", 21, 11, 32, {-6, -11, 32, 1}},
        {"one pixel", 1, 1, 99, {-49, -49, 99, 1}},
        {"empty", 0, 0, 32, {-16, -16, 32, 1}},
        {"huge", INT32_MAX, INT32_MAX, 99, {INT32_MAX % 99 / 2, INT32_MAX % 99 / 2, 99, INT32_MAX / 99}},
    };
    for (const auto& c : cases) {
        const TCellFrame f = WholePictureFrame(c.w, c.h, c.n);
        EXPECT_EQ(f, c.expected) << c.name << ": got (" << f.X0 << ", " << f.Y0 << ") N " << f.N << " K "
                                 << f.K;
    }
    EXPECT_THROW(WholePictureFrame(100, 100, 0), Exception);
    EXPECT_THROW(WholePictureFrame(-1, 100, 32), Exception);
}

TEST(WholePictureFrame, ALargestKGivesASmallerFrameStillCentred)
{
    // For 65536 x 70000 and N 32, K would be 2048; held to 2046, the square is 65472 a side and
    // starts at (64 / 2, 4528 / 2) = (32, 2264). K stays 1 for a picture smaller than N, as
    // without a cap.
    const struct {
        const char* name;
        int32_t w, h, n, maxK;
        TCellFrame expected;
    } cases[] = {
        {"below the cap", 6000, 4000, 32, 2046, {1000, 0, 32, 125}},
        {"at the cap", 2046 * 32 + 31, 2046 * 32 + 31, 32, 2046, {15, 15, 32, 2046}},
        {"above the cap", 65536, 70000, 32, 2046, {32, 2264, 32, 2046}},
        {"cap 1", 6000, 4000, 32, 1, {2984, 1984, 32, 1}},
        {"cap 1, smaller than N", 21, 11, 32, 1, {-6, -11, 32, 1}},
    };
    for (const auto& c : cases) {
        const TCellFrame f = WholePictureFrame(c.w, c.h, c.n, c.maxK);
        EXPECT_EQ(f, c.expected) << c.name << ": got (" << f.X0 << ", " << f.Y0 << ") N " << f.N << " K "
                                 << f.K;
    }
    EXPECT_THROW(WholePictureFrame(100, 100, 32, 0), Exception);
}

namespace {

// The picture's rows as a decoder hands them over: red, green, blue, or
// one grey byte.
std::vector<uint8_t> DecoderRow(int32_t width, int32_t y, const TPixelFn& pixel, bool grey)
{
    // The channel order is the reverse of TPicture's. A grey row takes the red channel alone, so
    // the pixel function must return equal channels for it to match the picture.
    std::vector<uint8_t> row;
    for (int32_t x = 0; x < width; ++x) {
        const TColor c = pixel(x, y);
        if (grey) {
            row.push_back(c.Red());
        } else {
            row.push_back(c.Red());
            row.push_back(c.Green());
            row.push_back(c.Blue());
        }
    }
    return row;
}

// Equal channels, so one byte of a grey row stands for the same pixel that TPicture stores in
// three.
TColor GreyBusy(int x, int y)
{
    const uint8_t v = uint8_t(x * 37 + y * 11 + (x ^ y));
    return TColor::FromRgb(v, v, v);
}

}  // namespace

TEST(CellSums, CellsAreThoseOfTheCellGridForEveryFrame)
{
    // Every 8-bit value in a row, so that K 1 shows each comes back exactly.
    const auto allValues = [](int x, int y) {
        // Over 16 x 16 pixels x + 16 * y runs from 0 to 255; green has the same values backwards
        // and blue has them with x and y exchanged.
        return TColor::FromRgb(uint8_t(x + 16 * y), uint8_t(255 - x - 16 * y), uint8_t(x * 16 + y));
    };
    // The frames go from wholly inside to wholly outside. In "K 60, one cell row" the upper cells
    // take rows 1 to 60 of the 61, and the lower ones start at row 61, past the end, so they must
    // come out black.
    const struct {
        const char* name;
        int32_t width, height;
        TPixelFn pixel;
        bool grey;
        TCellFrame frame;
    } cases[] = {
        {"K 1, every value", 16, 16, allValues, false, {0, 0, 16, 1}},
        {"K 1 inside", 37, 29, Busy, false, {3, 5, 20, 1}},
        {"K 2 inside, odd size", 37, 29, Busy, false, {1, 2, 13, 2}},
        {"K 3 half outside left and top", 37, 29, Busy, false, {-14, -9, 12, 3}},
        {"K 3 half outside right and bottom", 37, 29, Busy, false, {25, 20, 9, 3}},
        {"K 3 around the whole picture", 37, 29, Busy, false, {-5, -7, 17, 3}},
        {"K 60 of a small picture", 37, 29, Busy, false, {-3, -4, 2, 60}},
        {"K 60, one cell row", 130, 61, Busy, false, {0, 1, 2, 60}},
        {"beside the picture", 37, 29, Busy, false, {40, 0, 5, 2}},
        {"below the picture", 37, 29, Busy, false, {0, 29, 5, 2}},
        {"far off the coordinates' ends", 37, 29, Busy, false, {INT32_MIN, INT32_MAX - 99, 99, 1}},
        {"grey, K 2 half outside", 41, 33, GreyBusy, true, {-5, 20, 11, 2}},
        {"grey, K 1", 41, 33, GreyBusy, true, {2, 3, 32, 1}},
    };
    for (const auto& c : cases) {
        const TPicture picture(c.width, c.height, c.pixel);
        TCellGrid grid(picture.Rows(), c.frame);
        // The rows in two parts added up, as two threads give them; each
        // part in its own order.
        TCellSums upper(c.width, c.height, c.frame);
        TCellSums lower(c.width, c.height, c.frame);
        // With 29 rows the split is at 9: upper takes rows 0 to 8 going down, lower takes 28 to 9
        // going up.
        const int32_t split = c.height / 3;
        // The row is a temporary that lives until AddRow returns, so its data pointer is good for
        // the call.
        for (int32_t y = 0; y < split; ++y)
            upper.AddRow(y, DecoderRow(c.width, y, c.pixel, c.grey).data(),
                         c.grey ? TCellSums::TLayout::Grey : TCellSums::TLayout::Rgb);
        for (int32_t y = c.height - 1; y >= split; --y)
            lower.AddRow(y, DecoderRow(c.width, y, c.pixel, c.grey).data(),
                         c.grey ? TCellSums::TLayout::Grey : TCellSums::TLayout::Rgb);
        // After this upper holds the sums of the whole picture; the comparisons below read it
        // alone.
        upper.Add(lower);
        // Rows that hold only the columns the frame reads.
        TCellSums columns(c.width, c.height, c.frame);
        // The column range must lie within the row, even for a frame beside the picture, because
        // iterators are formed from it below. AddRow is told from, since the first byte of the
        // part belongs to that column and not to column 0.
        const int32_t from = columns.FirstColumn();
        const size_t pixelBytes = c.grey ? 1 : 3;
        for (int32_t y = 0; y < c.height; ++y) {
            const std::vector<uint8_t> row = DecoderRow(c.width, y, c.pixel, c.grey);
            const std::vector<uint8_t> part(row.begin() + from * pixelBytes,
                                            row.begin() + columns.EndColumn() * pixelBytes);
            columns.AddRow(y, part.data(), c.grey ? TCellSums::TLayout::Grey : TCellSums::TLayout::Rgb, from);
        }
        for (int32_t i = 0; i < c.frame.N; ++i)
            for (int32_t j = 0; j < c.frame.N; ++j) {
                // The sums count cells from 0 within the frame; the grid counts them from X0 and
                // Y0. Equality is exact, with no tolerance for rounding.
                ASSERT_EQ(upper.Cell(j, i), grid.Cell(c.frame.X0 + j, c.frame.Y0 + i))
                    << c.name << ", cell " << j << "," << i;
                ASSERT_EQ(columns.Cell(j, i), upper.Cell(j, i))
                    << c.name << ", columns only, cell " << j << "," << i;
            }
    }
}

TEST(CellSums, ReadsOnlyTheRowsTheFrameCovers)
{
    // The range is Y0 to Y0 + N * K, clamped to the 100 rows. From -7 with 10 cells of 3 it ends
    // at 23; from 95 it stops at 100; at 100 or at -40 it is empty. The last frame lies wholly
    // left of the picture and still reports rows 10 to 42, so columns play no part here.
    const struct {
        TCellFrame frame;
        int32_t first, end;
    } cases[] = {
        {{0, 0, 10, 3}, 0, 30},      {{0, -7, 10, 3}, 0, 23}, {{0, 95, 10, 3}, 95, 100},
        {{0, 100, 10, 3}, 100, 100}, {{0, -40, 10, 3}, 0, 0}, {{-500, 10, 32, 1}, 10, 42},
    };
    for (const auto& c : cases) {
        const TCellSums sums(50, 100, c.frame);
        EXPECT_EQ(sums.FirstRow(), c.first) << c.frame.Y0;
        EXPECT_EQ(sums.EndRow(), c.end) << c.frame.Y0;
    }
    // A row it does not read changes nothing.
    TCellSums sums(4, 4, {0, 2, 2, 1});
    // Four white pixels of 3 bytes. The frame covers rows 2 and 3; row 0 lies above it and row 7
    // is beyond the picture, so the cell stays black.
    const std::vector<uint8_t> white(12, 255);
    sums.AddRow(0, white.data(), TCellSums::TLayout::Rgb);
    sums.AddRow(7, white.data(), TCellSums::TLayout::Rgb);
    EXPECT_EQ(sums.Cell(0, 0), clBlack);
}

TEST(CellSums, RejectsWhatTheCellGridRejects)
{
    EXPECT_THROW(TCellSums(10, 10, {0, 0, 0, 1}), Exception);
    EXPECT_THROW(TCellSums(10, 10, {0, 0, 100, 1}), Exception);
    EXPECT_THROW(TCellSums(10, 10, {0, 0, 10, 0}), Exception);
    // INT32_MAX - 5 + 10 * 1 passes the end of 32 bits, as in the grid's own check.
    EXPECT_THROW(TCellSums(10, 10, {INT32_MAX - 5, 0, 10, 1}), EIntOverflow);
    EXPECT_THROW(TCellSums(-1, 10, {0, 0, 10, 1}), Exception);
    const TCellSums sums(10, 10, {0, 0, 10, 1});
    // Cells are numbered 0 to 9 here, so 10 is the first one out of range.
    EXPECT_THROW(sums.Cell(10, 0), Exception);
    // Sums of different frames can't be added, since the same cell number stands for different
    // pixels in them.
    EXPECT_THROW(TCellSums(10, 10, {0, 0, 10, 1}).Add(TCellSums(10, 10, {1, 0, 10, 1})), Exception);
}

// A cell's block in a glyph's grid of 10 x 10 (or 10 x 11) pixels, summed in
// the cells' own pass: each grid pixel the picture pixel under it when the
// block has fewer pixels than the grid, the average of those under it when
// more; the cells stay exactly as without blocks, and the decoder's sums
// give the same blocks as the bitmap's grid.
TEST(CellGrid, BlocksInAGlyphsGrid)
{
    // The sRGB decoding curve in double precision, written out here so that the expected values
    // don't come from the code under test.
    const auto linear = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const struct {
        const char* name;
        TCellFrame frame;
        TBlockGrid grid;
    } cases[] = {
        {"K 1: the pixel throughout", {2, 3, 6, 1}, {10, 10}},
        {"K 5: each pixel 2 x 2 grid pixels", {0, 1, 6, 5}, {10, 10}},
        {"K 10: the pixels themselves", {1, 0, 3, 10}, {10, 10}},
        {"K 20: averages of 2 x 2", {0, 0, 2, 20}, {10, 10}},
        {"K 23 on the plain cell's grid, half off the picture", {-20, 10, 3, 23}, {10, 11}},
    };
    for (const auto& c : cases) {
        const TPicture picture(47, 41, Busy);
        // Read without blocks, to show that asking for blocks leaves the cells unchanged.
        TCellGrid plain(picture.Rows(), c.frame);
        TCellGrid grid(picture.Rows(), c.frame);
        const TReadBlock readBlock = grid.ReadBlock(c.grid);
        TCellSums sums(picture.width, picture.height, c.frame);
        // Set before the first row, because the blocks are gathered from the rows as they are
        // added.
        sums.KeepBlocks(c.grid);
        // From the bottom up, so the blocks must not depend on the order of the rows.
        for (int32_t y = picture.height - 1; y >= 0; --y)
            sums.AddRow(y, DecoderRow(picture.width, y, Busy, false).data(), TCellSums::TLayout::Rgb);
        // Three floats of linear red, green and blue for a grid pixel, stored row by row; a 10 x
        // 10 grid takes 300.
        std::vector<float> block(size_t(c.grid.Width) * size_t(c.grid.Height) * 3);
        std::vector<float> summed(block.size());
        const int32_t k = c.frame.K;
        for (int32_t i = 0; i < c.frame.N; ++i)
            for (int32_t j = 0; j < c.frame.N; ++j) {
                const int32_t x = c.frame.X0 + j, y = c.frame.Y0 + i;
                readBlock(x, y, block.data());
                ASSERT_EQ(grid.Cell(x, y), plain.Cell(x, y)) << c.name;
                sums.Block(j, i, summed.data());
                // Compared float for float: both routes must arrive at identical values, not just
                // close ones.
                ASSERT_EQ(summed, block) << c.name << ", cell " << j << "," << i;
                for (int32_t v = 0; v < c.grid.Height; ++v)
                    for (int32_t u = 0; u < c.grid.Width; ++u) {
                        const float* got = &block[(size_t(v) * size_t(c.grid.Width) + size_t(u)) * 3];
                        // Where the grid pixel's picture pixels start, and how many a side.
                        const int32_t side = k >= 10 ? k / 10 : 1;
                        // From K 10 up, a grid pixel takes side x side picture pixels: with K 20,
                        // u = 3 starts 6 pixels into the cell. Below that, grid pixels share a
                        // picture pixel: with K 5, u = 2 and 3 both give 2 * 5 / 10 = 3 * 5 / 10 =
                        // 1, and with K 1 all give 0.
                        const int32_t px = c.frame.X0 + j * k + (k >= 10 ? u * side : u * k / c.grid.Width);
                        const int32_t py = c.frame.Y0 + i * k + (k >= 10 ? v * side : v * k / c.grid.Height);
                        // 23 pixels don't divide evenly into 10 or 11 parts, so the simple side
                        // above doesn't describe what a grid pixel covers.
                        if (k == 23)
                            continue;  // uneven parts: only the sums' agreement above
                        double want[3] = {};
                        for (int32_t dy = 0; dy < side; ++dy)
                            for (int32_t dx = 0; dx < side; ++dx) {
                                const TColor p = ResolveColor(picture.Plain(px + dx, py + dy));
                                const bool off = picture.Plain(px + dx, py + dy).IsInvalid();
                                // A pixel off the picture would add no light but still count in
                                // the divisor side * side, the same rule as for whole cells.
                                want[0] += off ? 0 : linear(p.Red());
                                want[1] += off ? 0 : linear(p.Green());
                                want[2] += off ? 0 : linear(p.Blue());
                            }
                        // The blocks hold floats and the expected values are doubles, hence a
                        // small tolerance here.
                        for (int ch = 0; ch < 3; ++ch)
                            ASSERT_NEAR(got[ch], want[ch] / (side * side), 1e-6)
                                << c.name << ", cell " << j << "," << i << " at " << u << "," << v;
                    }
            }
    }
}
