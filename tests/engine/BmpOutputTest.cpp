// The BMP file images the decoder writes, checked against djpeg -bmp (an
// independent decoder over the same library): full colour and plain grey
// byte for byte, quantised and colour-mapped output field by field, and the
// format's fields against their expected values.
#include <gtest/gtest.h>

#include <set>

#include "DecodeHarness.h"
#include "JpegFixtures.h"

using namespace JpegFixtures;

namespace {

// Decodes with a new component and fails the test unless the run reports no error and finishes
// exactly once. The settings go onto the component before the run is made on it, so a case's
// options are in place when decoding starts; an empty function leaves the defaults.
TBytes Decode(const TBytes& jpeg, const std::function<void(TIJGJpeg&)>& settings = {})
{
    TIJGJpeg component;
    if (settings)
        settings(component);
    TDecodeRun run(component);
    run.Decode(jpeg);
    // The message is evaluated when the check fails, so front() isn't reached on an empty list.
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    EXPECT_EQ(run.finishes, 1);
    return run.bmp;
}

// Checks the bytes that round a row up to its stride. At 24 bits a row of 3 pixels has 3 * 24 / 8
// = 9 bytes of colour, so indexes 9 to 11 of its 12 bytes must be zero; where the pixels fill the
// row the inner loop has nothing to do.
void ExpectZeroPads(const TBmpImage& bmp)
{
    const size_t pixelBytes = size_t(bmp.width) * bmp.bitCount / 8;
    for (const TBytes& row : bmp.rows)
        for (size_t i = pixelBytes; i < row.size(); ++i)
            ASSERT_EQ(row[i], 0) << "pad byte " << i;
}

// 200 flat 8 x 8 blocks, each its own colour, coded without chroma
// subsampling at the highest quality: the picture has exactly 200 colours.
const TBytes& TwoHundredColours()
{
    // Built on the first call and kept for the whole run: the case table of the quantised test
    // holds its address.
    static const TBytes jpeg = MakeJpeg({
        .width = 160,
        .height = 80,
        .quality = 100,
        .fullChroma = true,
        .pixel =
            [](int x, int y, int c) {
                const int i = x / 8 + y / 8 * 20;
                // The values are the digits of block number i (0 to 199) in mixed base 8, 5, 5,
                // spread apart, so no two blocks share a colour. Block 199 has digits 7, 4 and 4,
                // hence 236, 218 and 212; block 0 gives 12, 26 and 20, so no block is black.
                const int v[] = {i % 8 * 32 + 12, i / 8 % 5 * 48 + 26, i / 40 * 48 + 20};
                return uint8_t(v[c]);
            },
    });
    return jpeg;
}

}  // namespace

TEST(BmpOutput, FullColourAndGreyAreByteForByteDjpegs)
{
    if (!HaveDjpeg())
        GTEST_SKIP() << "djpeg not found";
    struct Case {
        const char* name;
        TBytes jpeg;
        uint16_t bits;
        uint32_t fileSize;  // 0: not checked here
        int32_t xPpm;
        int32_t yPpm;
    };
    // Expected sizes are headers plus padded rows. In colour 3 pixels take 9 bytes, padded to 12,
    // so two rows give 54 + 24. In grey a table of 256 four-byte entries comes first, 54 + 1024 =
    // 1078, and 5 pixels pad to 8, so three rows give 1102. Dots per centimetre become pixels per
    // metre, 28 to 2800, while a density in dots per inch is expected to leave zero.
    const Case cases[] = {
        {"3 x 2 colour", MakeJpeg({.width = 3, .height = 2}), 24, 54 + 2 * 12, 0, 0},
        {"1 px wide", MakeJpeg({.width = 1, .height = 9}), 24, 54 + 9 * 4, 0, 0},
        {"1 row high", MakeJpeg({.width = 9, .height = 1}), 24, 54 + 28, 0, 0},
        {"5 x 3 grey", MakeJpeg({.width = 5, .height = 3, .color = TColorModel::Grey}), 8, 1102, 0, 0},
        {"8-bit width a multiple of 4", MakeJpeg({.width = 8, .height = 3, .color = TColorModel::Grey}), 8,
         1078 + 24, 0, 0},
        {"72 dpi", MakeJpeg({.densityUnit = 1, .xDensity = 72, .yDensity = 72}), 24, 0, 0, 0},
        {"28 dots/cm", MakeJpeg({.densityUnit = 2, .xDensity = 28, .yDensity = 28}), 24, 0, 2800, 2800},
        {"28 x 14 dots/cm grey",
         MakeJpeg({.color = TColorModel::Grey, .densityUnit = 2, .xDensity = 28, .yDensity = 14}), 8, 0, 2800,
         1400},
        {"no JFIF header", MakeJpeg({.jfif = false}), 24, 0, 0, 0},
        {"progressive", MakeJpeg({.width = 37, .height = 29, .progressive = true}), 24, 0, 0, 0},
        {"progressive grey",
         MakeJpeg({.width = 30, .height = 17, .color = TColorModel::Grey, .progressive = true}), 8, 0, 0, 0},
        {"4096-byte blocks", PadToMultiple(MakeJpeg({.width = 50, .height = 40}), 4096), 24, 0, 0, 0},
        {"detailed 4:4:4", MakeJpeg({.width = 61, .height = 47, .quality = 75, .fullChroma = true}), 24, 0, 0,
         0},
        // Stores of several large pages, which go back to the system while
        // the file is written: every row must be out before its memory goes.
        {"large, colour", MakeJpeg({.width = 1999, .height = 1201}), 24, 54 + 6000 * 1201, 0, 0},
        {"large, grey", MakeJpeg({.width = 3001, .height = 1500, .color = TColorModel::Grey}), 8,
         1078 + 3004 * 1500, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TBytes ours = Decode(c.jpeg);
        EXPECT_EQ(ours, Djpeg(c.jpeg, ""));

        // The fields are held to fixed values as well, so the test doesn't rest on agreement with
        // djpeg alone.
        const TBmpImage bmp = ParseBmp(ours);
        EXPECT_EQ(bmp.type[0], 'B');
        EXPECT_EQ(bmp.type[1], 'M');
        EXPECT_EQ(bmp.fileSize, ours.size());
        if (c.fileSize) {
            EXPECT_EQ(bmp.fileSize, c.fileSize);
        }
        EXPECT_EQ(bmp.dataOffset, c.bits == 24 ? 54u : 1078u);
        EXPECT_EQ(bmp.infoSize, 40u);
        EXPECT_EQ(bmp.planes, 1);
        EXPECT_EQ(bmp.bitCount, c.bits);
        EXPECT_EQ(bmp.compression, 0u);
        EXPECT_EQ(bmp.imageSize, 0u);
        EXPECT_EQ(bmp.xPelsPerMeter, c.xPpm);
        EXPECT_EQ(bmp.yPelsPerMeter, c.yPpm);
        EXPECT_EQ(bmp.clrUsed, c.bits == 24 ? 0u : 256u);
        EXPECT_EQ(bmp.clrImportant, 0u);
        if (c.bits == 8) {
            ASSERT_EQ(bmp.colors.size(), 256u);
            // Entry i has i in its three colour bytes and zero in the fourth, so entry 128 is
            // 0x00808080.
            for (uint32_t i = 0; i < 256; ++i)
                ASSERT_EQ(bmp.colors[i], i | i << 8 | i << 16) << "entry " << i;
        }
        ExpectZeroPads(bmp);
    }
}

// Data offset, file size and colour count are held to the values of a full table of 256 entries,
// not to djpeg's; the rows and the table entries djpeg has must be equal to ours.
TEST(BmpOutput, QuantisedOutputMatchesDjpegFieldByField)
{
    if (!HaveDjpeg())
        GTEST_SKIP() << "djpeg not found";
    const TBytes colour = MakeJpeg({.width = 45, .height = 31});
    const TBytes grey = MakeJpeg({.width = 45, .height = 31, .color = TColorModel::Grey});
    struct Case {
        const char* name;
        const TBytes* jpeg;
        std::function<void(TIJGJpeg&)> settings;
        const char* djpegOptions;
        int colours;  // entries expected in use, -1: not checked
    };
    // The settings and the djpeg options of a case must lead to the same picture. Where a case
    // names no DCT or dither, neither side is told, so the defaults have to agree too.
    const Case cases[] = {
        {"Color256", &colour, [](TIJGJpeg& j) { j.SetColor256(true); }, "-colors 256", -1},
        {"Color256 fast ordered", &colour,
         [](TIJGJpeg& j) {
             j.SetColor256(true);
             j.SetDct(dctFast);
             j.SetDither(dithOrdr);
         },
         "-colors 256 -dct fast -dither ordered", -1},
        {"Color256 float none", &colour,
         [](TIJGJpeg& j) {
             j.SetColor256(true);
             j.SetDct(dctFloat);
             j.SetDither(dithNone);
         },
         "-colors 256 -dct float -dither none", -1},
        {"Grayscale", &colour, [](TIJGJpeg& j) { j.SetGrayscale(true); }, "-grayscale -colors 256", -1},
        {"Grayscale and Color256", &colour,
         [](TIJGJpeg& j) {
             j.SetGrayscale(true);
             j.SetColor256(true);
             j.SetDither(dithNone);
         },
         "-grayscale -colors 256 -dither none", -1},
        {"Color256 on a grey picture", &grey, [](TIJGJpeg& j) { j.SetColor256(true); }, "-colors 256", -1},
        {"200 colours", &TwoHundredColours(), [](TIJGJpeg& j) { j.SetColor256(true); }, "-colors 256", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TBmpImage ours = ParseBmp(Decode(*c.jpeg, c.settings));
        const TBmpImage peer = ParseBmp(Djpeg(*c.jpeg, c.djpegOptions));
        EXPECT_EQ(ours.bitCount, 8);
        EXPECT_EQ(ours.bitCount, peer.bitCount);
        EXPECT_EQ(ours.width, peer.width);
        EXPECT_EQ(ours.height, peer.height);
        EXPECT_EQ(ours.planes, peer.planes);
        EXPECT_EQ(ours.compression, peer.compression);
        EXPECT_EQ(ours.xPelsPerMeter, peer.xPelsPerMeter);
        EXPECT_EQ(ours.yPelsPerMeter, peer.yPelsPerMeter);
        EXPECT_EQ(ours.dataOffset, 1078u);
        EXPECT_EQ(ours.clrUsed, 256u);
        // A width of 45 pads to 48, so 31 rows give 1078 + 1488 = 2566 bytes.
        EXPECT_EQ(ours.fileSize, 1078u + ours.rowStride * uint32_t(ours.height));
        EXPECT_EQ(ours.rows, peer.rows);  // the same colour indexes
        ASSERT_EQ(ours.colors.size(), 256u);
        for (size_t i = 0; i < peer.colors.size() && i < 256; ++i)
            EXPECT_EQ(ours.colors[i], peer.colors[i]) << "entry " << i;
        // Tests both directions: entries 0 to 199 must be non-zero, which works because the
        // picture has no black, and 200 to 255 must be zero.
        if (c.colours >= 0) {
            // The entries after the last colour in use are zero.
            for (int i = 0; i < 256; ++i)
                EXPECT_EQ(ours.colors[size_t(i)] == 0, i >= c.colours) << "entry " << i;
        }
        ExpectZeroPads(ours);
    }
}
