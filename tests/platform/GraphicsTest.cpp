/*
 * Loads BMP and icon bytes into bitmaps, icons and a picture holder, and checks the exact pixels,
 * the state of the stream afterwards and that a failed load leaves the previous picture standing.
 * The bytes come from the fixture builders, are often patched at a header offset, and are then
 * wrapped in a stream and handed to a load method. Two tables, one of readable forms and one of
 * broken files, drive parameterised tests that run the same bytes through several kinds of stream.
 * The remaining tests cover shared and taken-over pixels, run-length details, the memory limit,
 * drawing and the choice of reader by file extension. The memory limit is state shared by the
 * whole process, so it is set through a scoped object that clears it again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "BmpFixtures.h"
#include "TrickleStream.h"
#include "engine/Exceptions.h"
#include "platform/Graphics.h"
#include "engine/MemoryGuard.h"
#include "engine/Streams.h"

using namespace bmpfix;

namespace {

// Writing leaves the position behind the last byte, while the loaders read from the current
// position. The stream is therefore rewound before it is returned; without that a load would find
// an empty rest.
std::unique_ptr<TMemoryStream> InMemory(const std::vector<uint8_t>& bytes)
{
    auto s = std::make_unique<TMemoryStream>();
    // An empty vector's data() may be null, so nothing is written for it. The empty stream that
    // results is an input in its own right, used by the icon test.
    if (!bytes.empty())
        s->WriteBuffer(bytes.data(), int32_t(bytes.size()));
    s->SetPosition(0);
    return s;
}

// Packs the channels as 0xRRGGBB, the form in which the expected colours are written: red 1, green
// 2, blue 3 gives 0x010203.
uint32_t Rgb(TColor c)
{
    return uint32_t(c.Red()) << 16 | uint32_t(c.Green()) << 8 | c.Blue();
}

// Every pixel of the bitmap against the expected colours, reporting the first
// difference only.
::testing::AssertionResult PixelsAre(const TBitmap& bitmap, int width, int height,
                                     const std::function<uint32_t(int, int)>& expected)
{
    // The size is compared first, so that the loop below asks for pixels inside the bitmap and a
    // wrong size is reported as such, not as a wrong colour.
    if (bitmap.Width() != width || bitmap.Height() != height)
        return ::testing::AssertionFailure() << "size " << bitmap.Width() << "x" << bitmap.Height()
                                             << ", expected " << width << "x" << height;
    // Row 0 is the top of the picture whatever order the file stores its rows in. A bitmap that
    // reads its rows upside down therefore fails as soon as two mirrored rows differ.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (Rgb(bitmap.Pixel(x, y)) != expected(x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << std::hex << Rgb(bitmap.Pixel(x, y))
                       << ", expected " << expected(x, y);
    return ::testing::AssertionSuccess();
}

// Limits the memory that the guard takes to be available, for as long as the object lives.
// Clearing it in the destructor also covers a test that leaves early through a failed ASSERT or an
// exception. It does not nest: the destructor removes the limit altogether and does not bring back
// an outer one.
class MemoryOverride {
public:
    explicit MemoryOverride(uint64_t bytes) { MemoryGuard::SetAvailableOverride(bytes); }
    ~MemoryOverride() { MemoryGuard::SetAvailableOverride(std::nullopt); }
};

// Offsets in a file with the 40-byte header.
constexpr size_t kInfoAt = BmpFormat::kFileHeaderSize;
// The offset of the size field, not a size. This one and the next count from the start of the
// file; the ones below add the 14 bytes of the file header to an offset inside the information
// header.
constexpr size_t kFileSize = BmpFormat::FileHeader::kFileSize;
constexpr size_t kOffBits = BmpFormat::FileHeader::kDataOffset;
constexpr size_t kInfoSize = kInfoAt + BmpFormat::InfoHeader::kSize;
constexpr size_t kWidth = kInfoAt + BmpFormat::InfoHeader::kWidth;
constexpr size_t kHeight = kInfoAt + BmpFormat::InfoHeader::kHeight;
constexpr size_t kPlanes = kInfoAt + BmpFormat::InfoHeader::kPlanes;
constexpr size_t kBits = kInfoAt + BmpFormat::InfoHeader::kBitCount;
constexpr size_t kCompression = kInfoAt + BmpFormat::InfoHeader::kCompression;
constexpr size_t kImageSize = kInfoAt + BmpFormat::InfoHeader::kImageSize;
// Like the other fields after the size, this holds for headers laid out as the 40-byte one. The
// 12-byte core header has 16-bit fields in other places, so the core cases patch bytes 18 and 24
// by number.
constexpr size_t kColorsUsed = kInfoAt + BmpFormat::InfoHeader::kColorsUsed;

// --- valid forms ---

struct ValidCase {
    // Doubles as the name of the generated test, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    int width;
    int height;
    Form form;
    int64_t colorsInPalette = -1;  // fewer colours than the pattern's, or -1
    // Being 64 bits wide keeps the marker -1 apart from the stated size 0xFFFFFFFF, which one of
    // the cases uses.
    int64_t fileSizeField = -1;    // what the file header states as the file's size, or -1 for the truth
};

// Describes a file form; what is left out means uncompressed, a 40-byte header, rows from the
// bottom up and no masks. The masks go in the order red, green, blue: {0xF800, 0x07E0, 0x001F} is
// 16 bits split 5-6-5.
Form F(int bits, uint32_t compression = kRgb, uint32_t header = 40, bool topDown = false,
       std::array<uint32_t, 3> masks = {0, 0, 0})
{
    Form f;
    f.bitCount = bits;
    f.compression = compression;
    f.headerSize = header;
    f.topDown = topDown;
    for (int i = 0; i < 3; ++i)
        f.masks[i] = masks[size_t(i)];
    return f;
}

// Changes its own copy of the form and returns it, so it can be wrapped around F() inside the
// table.
Form WithAlpha(Form f, uint32_t alphaMask)
{
    f.alphaMask = alphaMask;
    return f;
}

// The sizes are picked for the padding of rows to four bytes. Five 24-bit pixels take 15 bytes and
// one of padding, four take 12 and none; 13 one-bit pixels fill 2 bytes and are padded to 4. A
// reader that gets the row length wrong shifts the second row it reads and fails on its colours.
const ValidCase kValid[] = {
    {"bits1_oddWidth", 13, 5, F(1)},
    {"bits4_oddWidth", 7, 4, F(4)},
    {"bits8_padded", 5, 3, F(8)},
    {"bits24_padded", 5, 3, F(24)},
    {"bits24_unpadded", 4, 3, F(24)},
    {"bits24_large", 301, 90, F(24)},  // more than the read-ahead of piecemeal reads
    {"bits32", 3, 4, F(32)},
    {"bits8_shortPalette", 6, 4, F(8), 16},
    {"bits4_shortPalette", 6, 4, F(4), 5},
    {"topDown24", 5, 4, F(24, kRgb, 40, true)},
    {"topDown8", 5, 4, F(8, kRgb, 40, true)},
    {"topDown1", 9, 3, F(1, kRgb, 40, true)},
    {"rle8", 37, 6, F(8, kRle8)},
    {"rle4", 37, 6, F(4, kRle4)},
    {"rle4_oddWidth", 9, 5, F(4, kRle4)},
    {"core1", 11, 3, F(1, kRgb, 12)},
    {"core4", 7, 3, F(4, kRgb, 12)},
    {"core8", 5, 3, F(8, kRgb, 12)},
    {"core24", 5, 3, F(24, kRgb, 12)},
    {"v4_24", 5, 3, F(24, kRgb, 108)},
    {"v5_8", 5, 3, F(8, kRgb, 124)},
    {"v5_rle8", 20, 3, F(8, kRle8, 124)},
    {"bitFields32_bgrx", 5, 3, F(32, kBitFields, 40, false, {0x0000FF00, 0x00FF0000, 0xFF000000})},
    {"bitFields32_10bit", 5, 3, F(32, kBitFields, 40, false, {0x3FF00000, 0x000FFC00, 0x000003FF})},
    {"v4_bitFields32", 5, 3, F(32, kBitFields, 108, false, {0x00FF0000, 0x0000FF00, 0x000000FF})},
    {"v5_bitFields32_topDown", 5, 3, F(32, kBitFields, 124, true, {0x000000FF, 0x0000FF00, 0x00FF0000})},
    // The 52- and 56-byte forms keep the masks inside the header; the
    // 56-byte one with an alpha mask is what dwebp -bmp writes for a
    // picture with transparency (the alpha is not used).
    {"v2_24", 5, 3, F(24, kRgb, 52)},
    {"v2_bitFields32", 5, 3, F(32, kBitFields, 52, false, {0x3FF00000, 0x000FFC00, 0x000003FF})},
    {"v3_8_shortPalette", 6, 4, F(8, kRgb, 56), 16},
    {"v3_rle4", 9, 5, F(4, kRle4, 56)},
    {"v3_bitFields32_alpha", 5, 3,
     WithAlpha(F(32, kBitFields, 56, false, {0xFF0000, 0xFF00, 0xFF}), 0xFF000000)},
    {"v3_bitFields32_alphaTopDown", 5, 3,
     WithAlpha(F(32, kBitFields, 56, true, {0xFF00, 0xFF0000, 0xFF000000}), 0xFF)},
    // OS/2's second form, 16 to 64 bytes: the fields it leaves out read as
    // zero (no compression, the whole colour table).
    {"os2_16_24", 5, 3, F(24, kRgb, 16)},
    {"os2_16_8", 5, 3, F(8, kRgb, 16)},
    {"os2_16_topDown1", 9, 3, F(1, kRgb, 16, true)},
    {"os2_24_4", 7, 3, F(4, kRgb, 24)},
    {"os2_37_8_shortPalette", 6, 4, F(8, kRgb, 37), 16},
    {"os2_64_32", 3, 4, F(32, kRgb, 64)},
    {"os2_64_rle8", 37, 6, F(8, kRle8, 64)},
    {"os2_64_rle4", 9, 5, F(4, kRle4, 64)},
    // Many writers get the file size wrong; it is not needed.
    {"fileSizeZero", 5, 3, F(24), -1, 0},
    {"fileSizePastEnd", 5, 3, F(24), -1, 100000},
    {"fileSizeHuge_core8", 5, 3, F(8, kRgb, 12), -1, 0xFFFFFFFF},
    {"fileSizePastEnd_rle8", 37, 6, F(8, kRle8), -1, 100000},
};

// GoogleTest finds this by argument type and prints the name for a failing parameter instead of a
// dump of the struct's bytes.
void PrintTo(const ValidCase& c, std::ostream* os)
{
    *os << c.name;
}

class ValidBmp : public ::testing::TestWithParam<ValidCase> {};

// Reads one file in four ways: from memory, piecemeal, from disk, and by letting the bitmap take
// over the stream's memory. All four must give the same pixels, so a fault in one path shows up
// next to the others under its own label.
TEST_P(ValidBmp, LoadsExactPixelsFromEveryKindOfStream)
{
    const ValidCase& c = GetParam();
    Picture picture = Pattern(c.width, c.height, c.form.bitCount);
    // The pixel values are already drawn for the full palette and are not changed here. Shortening
    // the table afterwards leaves indices that point past its end, 16 and up for a table of 16,
    // and those are what the case is about.
    if (c.colorsInPalette >= 0)
        picture.palette.resize(size_t(c.colorsInPalette));  // later indices: black
    std::vector<uint8_t> file = WriteBmp(picture, c.form);
    if (c.fileSizeField >= 0)
        Put32(file, 2, uint32_t(c.fileSizeField));
    // Works from the same picture and form the file was written from, including the shortened
    // palette, so no second set of expected colours has to be kept in step with the table.
    const auto expected = [&](int x, int y) { return ExpectedColor(picture, c.form, x, y); };

    {
        auto stream = InMemory(file);
        TBitmap bitmap;
        bitmap.LoadFromStream(*stream);
        EXPECT_TRUE(PixelsAre(bitmap, c.width, c.height, expected)) << "memory stream";
        // The load uses up the stream to its end, and the piecemeal stream below has to finish at
        // the same place.
        EXPECT_EQ(stream->Position(), int64_t(file.size()));
    }
    {
        TTrickleStream stream(file);
        TBitmap bitmap;
        bitmap.LoadFromStream(stream);
        EXPECT_TRUE(PixelsAre(bitmap, c.width, c.height, expected)) << "piecemeal stream";
        EXPECT_EQ(stream.Position(), int64_t(file.size()));
    }
    {
        // Declared before the stream and so destroyed after it: the folder is removed once the
        // stream object on its file is gone.
        QTemporaryDir dir;
        const std::string path = dir.filePath("a.bmp").toStdString();
        WriteFile(path, file);
        TFileStream stream(path, fmOpenRead);
        TBitmap bitmap;
        bitmap.LoadFromStream(stream);
        EXPECT_TRUE(PixelsAre(bitmap, c.width, c.height, expected)) << "file stream";
    }
    {
        // 24-bit uncompressed rows are taken over where they are, the
        // bottom-up ones read from below; every other form is read as
        // above and leaves the stream whole.
        const bool inPlace = c.form.bitCount == 24 && c.form.compression == kRgb;
        auto stream = InMemory(file);
        TBitmap bitmap;
        bitmap.LoadFromMemoryStream(*stream);
        EXPECT_TRUE(PixelsAre(bitmap, c.width, c.height, expected)) << "memory stream taken";
        // The flag is set when two things hold: the rows were taken as they lay, and the file
        // keeps them bottom first. topDown24 is taken over but reads top-down; bits8_padded is
        // bottom-up in the file but is converted, so its bitmap is top-down too.
        EXPECT_EQ(bitmap.BottomUp(), inPlace && !c.form.topDown);
        if (inPlace) {
            // The bitmap now holds the block, so the stream must have let go of it completely. If
            // it still pointed there, two objects would answer for the same memory.
            EXPECT_EQ(stream->Size(), 0);
            EXPECT_EQ(stream->Memory(), nullptr);
        } else {
            EXPECT_EQ(stream->Size(), int64_t(file.size()));
            EXPECT_EQ(stream->Position(), int64_t(file.size()));
        }
    }
}

// Names the tests after the cases, so that one form can be run by a filter on its name, such as
// rle8, rather than by its index in the table.
INSTANTIATE_TEST_SUITE_P(Forms, ValidBmp, ::testing::ValuesIn(kValid),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers the layout that the fixture's decoder writes, in colour and in grey, from a single pixel
// up to 2048 × 1100. At 24 bits the largest one holds 2048 × 3 × 1100 = 6758400 bytes of pixels.
TEST(Bmp, DecoderOutputLoadsExactly)
{
    for (int bits : {24, 8}) {
        // The last size takes the large-block path for its pixels.
        for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {640, 7}, {2048, 1100}}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << w << "x" << h);
            auto stream = InMemory(DecoderBmp(w, h, bits));
            TBitmap bitmap;
            bitmap.LoadFromStream(*stream);
            EXPECT_TRUE(PixelsAre(bitmap, w, h, [&](int x, int y) {
                if (bits == 24)
                    return PatternColor(x, y);
                // Has to match the grey values the fixture writes. At x 3, y 2 it is 21 + 26 = 47,
                // so the pixel is 0x2F2F2F; sums beyond 255 wrap around.
                const uint32_t g = uint32_t(x * 7 + y * 13) & 0xFF;
                return g << 16 | g << 8 | g;
            }));
        }
    }
}

TEST(Bitmap, CopiesShareLargePixelsSafely)
{
    auto stream = InMemory(DecoderBmp(2048, 1100, 24));
    auto first = std::make_unique<TBitmap>();
    first->LoadFromStream(*stream);
    TBitmap copy = *first;
    first.reset();  // the pixels live on in the copy
    // The bottom right pixel lies at the far end of the picture, where a block that was released
    // or cut short along with the first bitmap would be most likely to show.
    EXPECT_EQ(Rgb(copy.Pixel(2047, 1099)), PatternColor(2047, 1099));
    QImage changed = copy.Image();
    changed.setPixel(0, 0, 0xFF010203);  // a change detaches from the shared pixels
    EXPECT_EQ(Rgb(copy.Pixel(0, 0)), PatternColor(0, 0));
    // Up to here the edit lived in the separate image alone; handing it back is what changes the
    // bitmap. The FF in front of 0xFF010203 is the alpha byte, which Rgb leaves out.
    copy.SetImage(changed);
    EXPECT_EQ(Rgb(copy.Pixel(0, 0)), 0x010203u);
}

TEST(Bitmap, TakenRowsOutliveTheirStreamAndAreSharedByAssign)
{
    auto stream = InMemory(DecoderBmp(2048, 1100, 24));
    auto first = std::make_unique<TBitmap>();
    first->LoadFromMemoryStream(*stream);
    // The stream goes before a single pixel has been read, so the checks that follow can pass only
    // if the bitmap keeps the rows alive by itself.
    stream.reset();
    TBitmap shown;
    // The target begins with a picture of its own, so the assignment has to replace both its size
    // and its pixels.
    shown.SetSize(1, 1, clYellow);
    shown.Assign(*first);
    // constBits() is needed for this comparison. The non-const bits() makes a QImage detach from
    // shared data first, which would give different addresses even where the pixels were shared.
    EXPECT_EQ(shown.Image().constBits(), first->Image().constBits());  // no copy
    first.reset();
    EXPECT_TRUE(shown.BottomUp());
    // With the first bitmap gone as well, the assigned one must still know that its rows run from
    // the bottom up. Had Assign lost that, the picture would come out upside down here.
    EXPECT_TRUE(PixelsAre(shown, 2048, 1100, PatternColor));

    // A change copies the pixels first and leaves the shared ones alone.
    TBitmap other;
    other.Assign(shown);
    QImage changed = other.Image();
    changed.setPixel(0, 0, 0xFF010203);
    // Row 0 of the image is the first row in the file, which is the bottom row of the picture. A
    // write that went through to the shared pixels would therefore appear at picture row 1100 - 1
    // - 0 = 1099, not at the top.
    EXPECT_EQ(Rgb(shown.Pixel(0, 1099)), PatternColor(0, 1099));

    // A bitmap given top-down pixels reads them top-down again.
    shown.SetSize(2, 2, clRed);
    EXPECT_FALSE(shown.BottomUp());
    EXPECT_EQ(shown.Pixel(0, 1), clRed);
}

TEST(Bmp, SixteenBitsWidenEachChannelToFullRange)
{
    // Raw 16-bit words against the colours they stand for: 5 or 6 bits per
    // channel, repeated downwards so that the largest value gives 255.
    struct Word {
        uint32_t raw;
        uint32_t rgb;
    };
    // 0x0210 holds 16 in green and 16 in blue. Five bits widen as v << 3 | v >> 2, so 16 becomes
    // 128 | 4 = 0x84, and 31 becomes 248 | 7 = 255. A lone 1 gives 8, as its repeated bits fall
    // away.
    const Word k555[] = {{0x0000, 0x000000}, {0x7FFF, 0xFFFFFF}, {0x7C00, 0xFF0000},
                         {0x03E0, 0x00FF00}, {0x001F, 0x0000FF}, {0x0210, 0x008484},
                         {0x0001, 0x000008}, {0x8000, 0x000000}};  // the top bit is unused
    // Green has six bits here and widens as v << 2 | v >> 4. In 0x8410 red and blue are 16 and
    // give 0x84, while green is 32 and gives 128 | 2 = 0x82.
    const Word k565[] = {
        {0xF800, 0xFF0000}, {0x07E0, 0x00FF00}, {0x001F, 0x0000FF}, {0x0020, 0x000400}, {0x8410, 0x848284}};
    // The two files without bit fields use the 5-5-5 split; the others name a 5-6-5 split by
    // masks. The header sizes and row orders vary because the place of the masks depends on the
    // header, while the resulting colours must not.
    const std::pair<Form, const std::vector<Word>> cases[] = {
        {F(16), {std::begin(k555), std::end(k555)}},
        {F(16, kBitFields, 40, false, {0xF800, 0x07E0, 0x001F}), {std::begin(k565), std::end(k565)}},
        {F(16, kBitFields, 124, true, {0xF800, 0x07E0, 0x001F}), {std::begin(k565), std::end(k565)}},
        {F(16, kBitFields, 52, false, {0xF800, 0x07E0, 0x001F}), {std::begin(k565), std::end(k565)}},
        {F(16, kBitFields, 56, true, {0xF800, 0x07E0, 0x001F}), {std::begin(k565), std::end(k565)}},
        {F(16, kRgb, 16), {std::begin(k555), std::end(k555)}},
    };
    for (const auto& c : cases) {
        const Form& form = c.first;
        const std::vector<Word>& words = c.second;  // a plain reference: clang 14 cannot capture a binding
        Picture p;
        p.width = int(words.size());
        p.height = 2;
        // Both rows hold the same words, so the expected colours need no y and are the same for
        // either row order. The second row still matters: five words take 10 bytes and are padded
        // to 12, and a reader that missed the padding would start it too early.
        for (int y = 0; y < 2; ++y)
            for (const Word& w : words)
                p.values.push_back(w.raw);
        auto stream = InMemory(WriteBmp(p, form));
        TBitmap bitmap;
        bitmap.LoadFromStream(*stream);
        EXPECT_TRUE(PixelsAre(bitmap, p.width, 2, [&](int x, int) { return words[size_t(x)].rgb; }))
            << "header " << form.headerSize << ", compression " << form.compression;
    }
}

// A run-length file of width × height over the palette with `data` as its
// coded pixels, read into the bitmap.
void ReadRunLength(TBitmap& bitmap, const Form& form, int width, int height, std::vector<uint32_t> palette,
                   const std::vector<uint8_t>& data)
{
    Picture p;
    p.width = width;
    p.height = height;
    // The zeros are there just to have the headers and the palette written; the pixel data that
    // comes out of them is thrown away below.
    p.values.assign(size_t(width) * size_t(height), 0);
    p.palette = std::move(palette);
    std::vector<uint8_t> file = WriteBmp(p, form);
    // Cuts the file where its own header says the pixels start, which drops the codes the writer
    // produced. The hand-written codes then stand in that place, and both size fields are set anew
    // to fit them.
    file.resize(BmpFormat::Get32(file.data() + kOffBits));
    file.insert(file.end(), data.begin(), data.end());
    Put32(file, kFileSize, uint32_t(file.size()));
    Put32(file, kImageSize, uint32_t(data.size()));
    auto stream = InMemory(file);
    bitmap.LoadFromStream(*stream);
}

TEST(Bmp, RunLengthJumpsAndEarlyEndsLeavePaletteEntryZero)
{
    // 6 × 3, RLE8, palette: 0 grey, 1 red, 2 green. Bottom row: a run of two
    // reds, a jump of 3 right and 1 up; middle row: green at x 5, then the
    // line ends; top row: a literal stretch cut at the row's end, then the
    // data stops without an end mark.
    TBitmap bitmap;
    // The codes as they are read: 2 1 fills x 0 and 1; 0 2 3 1 moves from x 2 to x 5, one row up;
    // 1 2 sets that pixel; 0 0 ends the row. Then 0 7 announces seven literal values, followed by
    // a zero byte that pads them to an even count; the row has room for six.
    ReadRunLength(
        bitmap, F(8, kRle8), 6, 3, {0x808080, 0xFF0000, 0x00FF00},
        {2, 1, 0, 2, 3, 1, 1, 2, 1, 1 /* cut: run past the row */, 0, 0, 0, 7, 2, 1, 2, 1, 2, 1, 2, 0});
    const uint32_t g = 0x808080, R = 0xFF0000, G = 0x00FF00;
    // Written top row first, so the codes fill this table from its last line upwards. The
    // lower-case g marks pixels that no code touched, which take palette entry 0 rather than
    // black.
    const uint32_t want[3][6] = {
        {G, R, G, R, G, R},
        {g, g, g, g, g, G},
        {R, R, g, g, g, g},
    };
    // The run of 1 at x 6 falls off the middle row and is dropped.
    EXPECT_TRUE(PixelsAre(bitmap, 6, 3, [&](int x, int y) { return want[y][x]; }));
}

TEST(Bmp, RunLength4AlternatesTheTwoIndicesOfARun)
{
    TBitmap bitmap;
    // 1 2 1 2 1, then 2 1
    ReadRunLength(bitmap, F(4, kRle4), 7, 1, {0x000000, 0xFF0000, 0x0000FF}, {5, 0x12, 2, 0x21, 0, 1});
    const uint32_t R = 0xFF0000, B = 0x0000FF;
    // A run starts with the upper half of its byte. 0x12 over five pixels gives 1 2 1 2 1; the
    // next run starts afresh with 0x21 and gives 2 1. The result goes on alternating because of
    // the second byte, not because the phase is carried over.
    const uint32_t want[7] = {R, B, R, B, R, B, R};
    EXPECT_TRUE(PixelsAre(bitmap, 7, 1, [&](int x, int) { return want[x]; }));
}

TEST(Bmp, ReadsFromTheCurrentPositionToTheEnd)
{
    const std::vector<uint8_t> bmp = DecoderBmp(3, 2, 24);
    std::vector<uint8_t> bytes = {'x', 'y', 'z'};
    bytes.insert(bytes.end(), bmp.begin(), bmp.end());
    bytes.push_back(0);  // trailing bytes after the pixels are allowed
    auto stream = InMemory(bytes);
    // The offset inside the file counts from where the load starts, not from byte 0 of the stream.
    // The pixels at offset 54 are therefore at byte 57 here; a reader that used the offset as a
    // stream position would be three bytes off.
    stream->SetPosition(3);
    TBitmap bitmap;
    bitmap.LoadFromStream(*stream);
    EXPECT_TRUE(PixelsAre(bitmap, 3, 2, PatternColor));
    EXPECT_EQ(stream->Position(), int64_t(bytes.size()));

    TTrickleStream trickle(bytes);
    trickle.SetPosition(3);
    TBitmap again;
    again.LoadFromStream(trickle);
    EXPECT_TRUE(PixelsAre(again, 3, 2, PatternColor));

    auto taken = InMemory(bytes);
    taken->SetPosition(3);
    TBitmap inPlace;
    inPlace.LoadFromMemoryStream(*taken);
    EXPECT_TRUE(PixelsAre(inPlace, 3, 2, PatternColor));
    // Extra bytes before and after the file do not stop the bitmap from taking the block, and the
    // stream gives up the whole of it, not just the picture's part.
    EXPECT_EQ(taken->Size(), 0);
}

TEST(Bmp, PixelsStartWhereTheOffsetSays)
{
    // Gaps between the headers and the pixels (a colour table that a 24-bit
    // picture does not use, say): a short one and one beyond any read-ahead.
    for (size_t gap : {size_t(10), size_t(100000)}) {
        std::vector<uint8_t> file = DecoderBmp(3, 2, 24);
        const size_t pixelsAt = kInfoAt + BmpFormat::kInfoHeaderSize;
        // The filler differs from the pattern, so a reader that went straight on from the headers
        // would show 0xEE bytes as colours. With a gap of 10 the pixels move from 54 to 64, and
        // the two header fields patched below must follow.
        file.insert(file.begin() + std::ptrdiff_t(pixelsAt), gap, 0xEE);
        Put32(file, kFileSize, uint32_t(file.size()));
        Put32(file, kOffBits, uint32_t(pixelsAt + gap));
        auto memory = InMemory(file);
        TTrickleStream trickle(file);
        for (TStream* stream : {static_cast<TStream*>(memory.get()), static_cast<TStream*>(&trickle)}) {
            TBitmap bitmap;
            bitmap.LoadFromStream(*stream);
            EXPECT_TRUE(PixelsAre(bitmap, 3, 2, PatternColor)) << "gap " << gap;
        }
        auto taken = InMemory(file);
        TBitmap bitmap;
        bitmap.LoadFromMemoryStream(*taken);
        EXPECT_TRUE(PixelsAre(bitmap, 3, 2, PatternColor)) << "gap " << gap << ", taken";
    }
}

TEST(Bmp, EmptyRestGivesAnEmptyBitmap)
{
    TBitmap bitmap;
    bitmap.SetSize(2, 2, clRed);
    const std::vector<uint8_t> bmp = DecoderBmp(3, 2, 24);
    auto stream = InMemory(bmp);
    // Nothing is left to read at this position. For a stream that counts as a picture without
    // pixels: the load succeeds and replaces the red one, unlike a load that fails.
    stream->SetPosition(int64_t(bmp.size()));
    bitmap.LoadFromStream(*stream);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_TRUE(bitmap.Pixel(0, 0).IsInvalid());

    bitmap.SetSize(2, 2, clRed);
    // The stream still stands at its end, so there is nothing to take over, and it keeps its bytes
    // even though the call succeeds.
    bitmap.LoadFromMemoryStream(*stream);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(stream->Size(), int64_t(bmp.size()));
}

// --- broken files ---

enum class Fails { Invalid, Read, Memory };

struct BrokenCase {
    const char* name;
    // A function rather than the bytes themselves, so a file is built when its test runs and each
    // use starts from fresh bytes.
    std::function<std::vector<uint8_t>()> make;
    Fails fails;
};

std::function<std::vector<uint8_t>()> Changed(std::vector<uint8_t> (*base)(),
                                              std::function<void(std::vector<uint8_t>&)> change)
{
    // Captures by copy, because the returned function outlives both parameters. The change is
    // applied to a new base file on each call, so cases cannot affect one another.
    return [=] {
        std::vector<uint8_t> f = base();
        change(f);
        return f;
    };
}

// Five pixels are 15 bytes, padded to 16; four rows make 64, and with 54 bytes of headers the file
// has 118. The cuts in the table below are measured against that.
std::vector<uint8_t> Base24()
{
    return DecoderBmp(5, 4, 24);
}
// 54 bytes of headers and 256 palette entries of four bytes put the pixels at 1078. Cutting at 300
// thus falls inside the palette.
std::vector<uint8_t> Base8()
{
    return DecoderBmp(5, 4, 8);
}
std::vector<uint8_t> Base4()
{
    return WriteBmp(Pattern(6, 3, 4), F(4));
}
std::vector<uint8_t> BaseRle8()
{
    return WriteBmp(Pattern(40, 4, 8), F(8, kRle8));
}
std::vector<uint8_t> BaseFields16()
{
    return WriteBmp(Pattern(4, 2, 24), F(16, kBitFields, 40, false, {0xF800, 0x07E0, 0x1F}));
}
// With the 40-byte header the three masks follow it at bytes 54, 58 and 62, which is where the
// mask cases patch. A cut at 60 falls inside the second one.
std::vector<uint8_t> BaseFields32()
{
    return WriteBmp(Pattern(4, 2, 24), F(32, kBitFields, 40, false, {0xFF0000, 0xFF00, 0xFF}));
}
std::vector<uint8_t> BaseCore()
{
    return WriteBmp(Pattern(4, 2, 24), F(24, kRgb, 12));
}

// OS/2's 64-byte form, whose first fields stand where the 40-byte form's do.
template <int bits>
std::vector<uint8_t> BaseOs2()
{
    // The depth is a template parameter because Changed takes a plain function pointer, which has
    // no room for an argument.
    return WriteBmp(Pattern(4, 2, bits), F(bits, kRgb, 64));
}

// Shortens the bytes and leaves the header fields as they were, so the file still states its full
// size. The length to keep must not exceed the file's, or resize would append zeros instead.
std::vector<uint8_t> Cut(std::vector<uint8_t> f, size_t keep)
{
    f.resize(keep);
    return f;
}

// The 24-bit file with an information header of another size: cut short or
// padded with zeros after the 40 bytes; sizes and offsets fit the file.
std::vector<uint8_t> WithInfoSize(uint32_t size)
{
    // For size 15 the bytes 29 to 53 are removed and the pixels start at 29; for size 65 another
    // 25 zeros go in at 54 and the pixels start at 79. As the three fields agree with the file,
    // the header size itself is the one thing left to object to.
    std::vector<uint8_t> f = Base24();
    if (size < 40)
        f.erase(f.begin() + 14 + size, f.begin() + 54);
    else
        f.insert(f.begin() + 54, size - 40, 0);
    Put32(f, kInfoSize, size);
    Put32(f, kOffBits, 14 + size);
    Put32(f, kFileSize, uint32_t(f.size()));
    return f;
}

// A few hundred bytes that declare a picture of width × height.
std::vector<uint8_t> HugeDeclared(uint32_t compression, int32_t width, int32_t height)
{
    // Just the two dimensions are patched; the data stays that of a tiny picture. 60000 × 60000 at
    // 24 bits would need 10800000000 bytes, which no longer fits in 32 bits, so the sizes have to
    // be worked out in a wider type.
    std::vector<uint8_t> f = compression == kRle8 ? BaseRle8() : Base24();
    Put32(f, kWidth, uint32_t(width));
    Put32(f, kHeight, uint32_t(height));
    return f;
}

// Invalid stands for contents that contradict themselves or are not supported, Read for bytes that
// run out, Memory for a picture that is too large. Where two apply, the table fixes which one
// wins: an unsupported header size is Invalid even if the file is also cut, and a lone B is Read
// because it could still be the start of a bitmap.
const BrokenCase kBroken[] = {
    {"notBM", Changed(Base24, [](auto& f) { f[1] = 'A'; }), Fails::Invalid},
    {"shortNotBM",
     [] {
         // Three bytes are fewer than a file header, yet the wrong signature decides the error,
         // not the shortage.
         return std::vector<uint8_t>{'G', 'I', 'F'};
     },
     Fails::Invalid},
    {"oneByte", [] { return std::vector<uint8_t>{'B'}; }, Fails::Read},
    {"fileHeaderCut", [] { return Cut(Base24(), 10); }, Fails::Read},
    {"infoSizeCut", [] { return Cut(Base24(), 16); }, Fails::Read},
    {"infoHeaderCut", [] { return Cut(Base24(), 40); }, Fails::Read},
    {"coreHeaderCut", [] { return Cut(BaseCore(), 20); }, Fails::Read},
    {"infoSize0", Changed(Base24, [](auto& f) { Put32(f, kInfoSize, 0); }), Fails::Invalid},
    {"infoSize11", Changed(Base24, [](auto& f) { Put32(f, kInfoSize, 11); }), Fails::Invalid},
    {"infoSizeHuge", Changed(Base24, [](auto& f) { Put32(f, kInfoSize, 0xFFFFFFF0); }), Fails::Invalid},
    // Header forms that are not read, in otherwise whole files, also where
    // the stated file size is past the end.
    {"infoSize15", [] { return WithInfoSize(15); }, Fails::Invalid},
    {"infoSize65", [] { return WithInfoSize(65); }, Fails::Invalid},
    {"infoSize100FileSizePastEnd",
     [] {
         auto f = WithInfoSize(100);
         Put32(f, kFileSize, uint32_t(f.size() + 100));
         return f;
     },
     Fails::Invalid},
    // OS/2's form has no bit fields: its 3 is Huffman coding and its 4
    // 24-bit run lengths, neither of which is read.
    {"os2Huffman", Changed(BaseOs2<1>, [](auto& f) { Put32(f, kCompression, 3); }), Fails::Invalid},
    {"os2Fields32", Changed(BaseOs2<32>, [](auto& f) { Put32(f, kCompression, 3); }), Fails::Invalid},
    {"os2Rle24", Changed(BaseOs2<24>, [](auto& f) { Put32(f, kCompression, 4); }), Fails::Invalid},
    {"infoSize200FileCut", [] { return Cut(WithInfoSize(200), 100); }, Fails::Invalid},
    {"offsetPastEnd", Changed(Base24, [](auto& f) { Put32(f, kOffBits, uint32_t(f.size() + 1)); }),
     Fails::Read},
    {"offsetHuge", Changed(Base24, [](auto& f) { Put32(f, kOffBits, 0xFFFFFFFF); }), Fails::Read},
    {"offsetInHeader", Changed(Base24, [](auto& f) { Put32(f, kOffBits, 20); }), Fails::Invalid},
    {"offsetZero", Changed(Base24, [](auto& f) { Put32(f, kOffBits, 0); }), Fails::Invalid},
    {"offsetInPalette", Changed(Base8, [](auto& f) { Put32(f, kOffBits, 54 + 100); }), Fails::Invalid},
    {"masksCut", [] { return Cut(BaseFields32(), 60); }, Fails::Read},
    {"paletteCut", [] { return Cut(Base8(), 300); }, Fails::Read},
    {"pixelsCut", [] { return Cut(Base24(), Base24().size() - 1); }, Fails::Read},
    {"pixelsCutAndFileSizeFixed",
     [] {
         // Three of the 64 pixel bytes are missing and the stated file size agrees with what is
         // there. The loss can be found only by working out from width, height and depth how many
         // bytes the rows need.
         auto f = Cut(Base24(), Base24().size() - 3);
         Put32(f, kFileSize, uint32_t(f.size()));
         return f;
     },
     Fails::Read},
    {"pixelsCut8", [] { return Cut(Base8(), Base8().size() - 4); }, Fails::Read},
    {"width0", Changed(Base24, [](auto& f) { Put32(f, kWidth, 0); }), Fails::Invalid},
    {"widthNegative", Changed(Base24, [](auto& f) { Put32(f, kWidth, uint32_t(-5)); }), Fails::Invalid},
    {"height0", Changed(Base24, [](auto& f) { Put32(f, kHeight, 0); }), Fails::Invalid},
    {"heightMostNegative", Changed(Base24, [](auto& f) { Put32(f, kHeight, 0x80000000u); }), Fails::Invalid},
    {"coreWidth0", Changed(BaseCore, [](auto& f) { Put16(f, 18, 0); }), Fails::Invalid},
    {"coreBits16", Changed(BaseCore, [](auto& f) { Put16(f, 24, 16); }), Fails::Invalid},
    {"planes0", Changed(Base24, [](auto& f) { Put16(f, kPlanes, 0); }), Fails::Invalid},
    {"planes2", Changed(Base24, [](auto& f) { Put16(f, kPlanes, 2); }), Fails::Invalid},
    {"bits0", Changed(Base24, [](auto& f) { Put16(f, kBits, 0); }), Fails::Invalid},
    {"bits2", Changed(Base24, [](auto& f) { Put16(f, kBits, 2); }), Fails::Invalid},
    {"bits64", Changed(Base24, [](auto& f) { Put16(f, kBits, 64); }), Fails::Invalid},
    {"bitsHuge", Changed(Base24, [](auto& f) { Put16(f, kBits, 0xFFFF); }), Fails::Invalid},
    {"compressionJpeg", Changed(Base24, [](auto& f) { Put32(f, kCompression, 4); }), Fails::Invalid},
    {"compressionPng", Changed(Base24, [](auto& f) { Put32(f, kCompression, 5); }), Fails::Invalid},
    {"compressionAlphaFields", Changed(BaseFields32, [](auto& f) { Put32(f, kCompression, 6); }),
     Fails::Invalid},
    {"rle8With24Bits", Changed(Base24, [](auto& f) { Put32(f, kCompression, kRle8); }), Fails::Invalid},
    {"rle4With8Bits", Changed(Base8, [](auto& f) { Put32(f, kCompression, kRle4); }), Fails::Invalid},
    {"fieldsWith24Bits", Changed(Base24, [](auto& f) { Put32(f, kCompression, kBitFields); }),
     Fails::Invalid},
    {"colors257For8Bits", Changed(Base8, [](auto& f) { Put32(f, kColorsUsed, 257); }), Fails::Invalid},
    {"colorsHugeFor8Bits", Changed(Base8, [](auto& f) { Put32(f, kColorsUsed, 0xFFFFFFFF); }),
     Fails::Invalid},
    {"colors17For4Bits", Changed(Base4, [](auto& f) { Put32(f, kColorsUsed, 17); }), Fails::Invalid},
    {"masksNotContiguous", Changed(BaseFields32, [](auto& f) { Put32(f, 54, 0x00F0F000); }), Fails::Invalid},
    {"masksAllZero",
     Changed(BaseFields32,
             [](auto& f) {
                 Put32(f, 54, 0);
                 Put32(f, 58, 0);
                 Put32(f, 62, 0);
             }),
     Fails::Invalid},
    {"masksWiderThan16Bits", Changed(BaseFields16, [](auto& f) { Put32(f, 54, 0x1F0000); }), Fails::Invalid},
    {"rleTopDown", Changed(BaseRle8, [](auto& f) { Put32(f, kHeight, uint32_t(-4)); }), Fails::Invalid},
    {"rleSizePastEnd", Changed(BaseRle8, [](auto& f) { Put32(f, kImageSize, uint32_t(f.size())); }),
     Fails::Read},
    {"rleCutInLiteral",
     [] {
         // Keeps the headers and the full palette and drops the pixels, so the bytes added below
         // become the coded data.
         auto f = Cut(Base8(), 54 + 1024);
         Put32(f, kCompression, kRle8);
         const uint8_t data[] = {0, 5, 1, 2};  // five literal bytes announced, two there
         f.insert(f.end(), std::begin(data), std::end(data));
         Put32(f, kFileSize, uint32_t(f.size()));
         // With a zero here the header names no length for the coded data. Unlike in
         // rleSizePastEnd, the shortage then comes to light while the codes are being read.
         Put32(f, kImageSize, 0);
         return f;
     },
     Fails::Read},
    {"rleCutInCommand",
     [] {
         auto f = Cut(Base8(), 54 + 1024);
         Put32(f, kCompression, kRle8);
         f.push_back(3);  // a run without its value
         Put32(f, kFileSize, uint32_t(f.size()));
         Put32(f, kImageSize, 0);
         return f;
     },
     Fails::Read},
    // Uncompressed pixels are checked against the file before the memory.
    {"huge24", [] { return HugeDeclared(kRgb, 60000, 60000); }, Fails::Read},
    // Compressed pixels can only be checked against the memory.
    {"hugeRle8", [] { return HugeDeclared(kRle8, 2000000000, 2000000000); }, Fails::Memory},
};

void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrokenBmp : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenBmp, RaisesItsErrorAndKeepsThePicture)
{
    const BrokenCase& c = GetParam();
    const std::vector<uint8_t> file = c.make();
    // Loads over a 2 × 1 red picture and sorts the outcome by exception type. Another type is not
    // caught and fails the test, and so does a load that succeeds. The checks after the handlers
    // run in either case and show whether the old picture survived.
    auto expect = [&](TStream& stream, const char* source) {
        TBitmap bitmap;
        bitmap.SetSize(2, 1, clRed);
        try {
            bitmap.LoadFromStream(stream);
            ADD_FAILURE() << source << ": loaded a " << bitmap.Width() << "x" << bitmap.Height() << " bitmap";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(c.fails, Fails::Invalid) << source << ": " << e.Message();
            EXPECT_EQ(e.Message(), Messages::InvalidBitmap);
        } catch (const EReadError& e) {
            EXPECT_EQ(c.fails, Fails::Read) << source << ": " << e.Message();
        } catch (const EOutOfMemory& e) {
            EXPECT_EQ(c.fails, Fails::Memory) << source << ": " << e.Message();
        }
        EXPECT_EQ(bitmap.Width(), 2);
        EXPECT_EQ(bitmap.Pixel(1, 0), clRed);
    };
    auto memory = InMemory(file);
    expect(*memory, "memory stream");
    TTrickleStream trickle(file);
    expect(trickle, "piecemeal stream");

    // Nothing changes owner when the load fails: the stream keeps its bytes.
    auto taken = InMemory(file);
    TBitmap bitmap;
    bitmap.SetSize(2, 1, clRed);
    // The kind of error has been settled by the two loads above; here it is enough that one is
    // raised, and the checks that follow are about who owns the bytes.
    EXPECT_ANY_THROW(bitmap.LoadFromMemoryStream(*taken));
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Pixel(1, 0), clRed);
    // An ASSERT because the comparison after it reads as many bytes from the stream's memory as
    // the file has; with a smaller stream it would run past the end.
    ASSERT_EQ(taken->Size(), int64_t(file.size()));
    EXPECT_TRUE(std::equal(file.begin(), file.end(), taken->Memory()));
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenBmp, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the memory guard before a bitmap's pixels ---

TEST(Bitmap, ChecksThePictureSizeAgainstTheMemoryGuardBeforeAllocating)
{
    // A 300 × 200 picture takes 180000 bytes as the 24-bit pixels the
    // decoder's BMP has, 240000 as 32-bit pixels.
    const std::vector<uint8_t> plain = DecoderBmp(300, 200, 24);
    const std::vector<uint8_t> rle = WriteBmp(Pattern(300, 200, 8), F(8, kRle8));
    // 300 × 3 = 900 bytes is already a multiple of four, so the 24-bit rows need no padding and
    // 200 of them make exactly 180000. The run-length file is unpacked to four bytes a pixel, 300
    // × 200 × 4 = 240000.
    const struct {
        const std::vector<uint8_t>* file;
        uint64_t pixelBytes;
    } cases[] = {{&plain, 180000}, {&rle, 240000}};
    for (const auto& [file, pixelBytes] : cases) {
        TBitmap bitmap;
        bitmap.SetSize(1, 1, clYellow);
        {
            // One byte too few must be refused and the exact amount below must be accepted, which
            // pins down the limit itself as still allowed.
            MemoryOverride limit(pixelBytes - 1);
            auto stream = InMemory(*file);
            EXPECT_THROW(bitmap.LoadFromStream(*stream), EOutOfMemory);
            EXPECT_EQ(bitmap.Width(), 1);
            EXPECT_EQ(bitmap.Pixel(0, 0), clYellow);
        }
        {
            MemoryOverride limit(pixelBytes);
            auto stream = InMemory(*file);
            bitmap.LoadFromStream(*stream);
            EXPECT_EQ(bitmap.Width(), 300);
        }
    }
    // Taking the decoder's rows over needs no memory of its own; any other
    // form is still checked.
    {
        // With nothing available at all, a load can succeed only if it allocates no pixels. The
        // refused run-length file afterwards must leave its stream full and the picture just taken
        // in place.
        MemoryOverride limit(0);
        TBitmap bitmap;
        auto taken = InMemory(plain);
        bitmap.LoadFromMemoryStream(*taken);
        EXPECT_TRUE(PixelsAre(bitmap, 300, 200, PatternColor));
        auto other = InMemory(rle);
        EXPECT_THROW(bitmap.LoadFromMemoryStream(*other), EOutOfMemory);
        EXPECT_EQ(other->Size(), int64_t(rle.size()));
        EXPECT_TRUE(PixelsAre(bitmap, 300, 200, PatternColor));
    }
    // A run-length file of a few hundred bytes that declares 60000 × 60000.
    MemoryOverride limit(uint64_t(1) << 30);
    auto stream = InMemory(HugeDeclared(kRle8, 60000, 60000));
    // Makes sure that the input really is small, so the refusal comes from the declared size:
    // 60000 × 60000 × 4 is 14400000000 bytes against a limit of 1073741824.
    EXPECT_LT(stream->Size(), 2000);
    TBitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromStream(*stream), EOutOfMemory);
}

// --- icon and drawing ---

TEST(Icon, LoadsDrawsUnscaledAndRefusesOtherData)
{
    auto stream = InMemory(IconFile());
    TIcon icon;
    icon.LoadFromStream(*stream);
    ASSERT_EQ(icon.Width(), 16);
    ASSERT_EQ(icon.Height(), 16);

    QImage canvas(40, 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas is read.
        QPainter painter(&canvas);
        icon.Draw(painter, 5, 7);
    }
    EXPECT_EQ(canvas.pixel(5 + 3, 7 + 9) & 0xFFFFFF, PatternColor(3, 9));
    EXPECT_EQ(canvas.pixel(5 + 15, 7 + 15) & 0xFFFFFF, PatternColor(15, 15));
    // The icon covers x 5 to 20 and y 7 to 22. This pixel, at 21 and 23, is the first one
    // diagonally outside and must still be white.
    EXPECT_EQ(canvas.pixel(5 + 16, 7 + 16) & 0xFFFFFF, 0xFFFFFFu);  // unscaled: nothing beyond

    for (const std::vector<uint8_t>& bad :
         {std::vector<uint8_t>{}, DecoderBmp(4, 4, 24), Cut(IconFile(), 30)}) {
        // Nothing at all, a bitmap's bytes and a cut icon give the same error. The cut one is
        // reported as an invalid icon, not as a read error as a cut bitmap would be, and the icon
        // loaded before stays.
        auto s = InMemory(bad);
        try {
            icon.LoadFromStream(*s);
            ADD_FAILURE() << "loaded " << bad.size() << " bytes as an icon";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), Messages::InvalidIcon);
        }
        EXPECT_EQ(icon.Width(), 16);
    }
}

TEST(Bitmap, DrawsUnscaledAtItsPlace)
{
    auto stream = InMemory(DecoderBmp(4, 3, 24));
    TBitmap bitmap;
    bitmap.LoadFromStream(*stream);
    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        bitmap.Draw(painter, 2, 1);
    }
    // The 4 × 3 bitmap covers x 2 to 5 and y 1 to 3. The checks take its first and last pixel and
    // the one diagonally after it.
    EXPECT_EQ(canvas.pixel(2, 1) & 0xFFFFFF, PatternColor(0, 0));
    EXPECT_EQ(canvas.pixel(5, 3) & 0xFFFFFF, PatternColor(3, 2));
    EXPECT_EQ(canvas.pixel(6, 4) & 0xFFFFFF, 0u);
}

TEST(Bitmap, TakenRowsDrawAsTheReadOnes)
{
    // The same picture read (top row first) and taken over (bottom row
    // first) must draw the same, wherever it lands and however the painter
    // is set.
    const std::vector<uint8_t> file = DecoderBmp(37, 23, 24);
    TBitmap read;
    read.LoadFromStream(*InMemory(file));
    TBitmap taken;
    // The temporary stream is gone at the end of this statement, so the drawing below depends on
    // rows the bitmap holds itself. A row of 37 pixels is 111 bytes padded to 112, which brings
    // the padding into play as well.
    taken.LoadFromMemoryStream(*InMemory(file));
    ASSERT_TRUE(taken.BottomUp());
    struct Case {
        const char* name;
        QPoint at;
        std::optional<QRect> clip;
        QTransform transform;
    } cases[] = {
        {"inside", {2, 1}, std::nullopt, {}},
        {"cut off at the top left", {-5, -7}, std::nullopt, {}},
        {"cut off at the bottom right", {20, 15}, std::nullopt, {}},
        {"clipped", {2, 1}, QRect(10, 5, 8, 6), {}},
        {"clipped to nothing of it", {2, 1}, QRect(45, 0, 5, 5), {}},
        {"translated painter", {-10, -12}, std::nullopt, QTransform::fromTranslate(5, 10)},
        {"scaled painter", {1, 1}, std::nullopt, QTransform::fromScale(2, 2)},
    };
    for (const Case& c : cases) {
        // Gives each drawing a fresh canvas and painter, so neither a clip nor a transform carries
        // over to the next case or from one bitmap to the other.
        const auto draw = [&](const TBitmap& bitmap) {
            QImage canvas(40, 30, QImage::Format_RGB32);
            canvas.fill(Qt::black);
            QPainter painter(&canvas);
            painter.setTransform(c.transform);
            if (c.clip)
                painter.setClipRect(*c.clip);
            bitmap.Draw(painter, c.at.x(), c.at.y());
            return canvas;
        };
        const QImage expected = draw(read);
        EXPECT_TRUE(draw(taken) == expected) << c.name;
        // Comparing the two drawings alone would also pass if both were wrong in the same way, so
        // one pixel is held against the pattern. At (-5, -7) the picture's pixel (5, 9) lands on
        // (0, 2) and at (20, 15) on (25, 24), both on the canvas. A clip or a transform could hide
        // or move it, so those cases are left out.
        if (!c.clip && c.transform.isIdentity()) {
            const QPoint p = c.at + QPoint(5, 9);
            EXPECT_EQ(expected.pixel(p) & 0xFFFFFF, PatternColor(5, 9)) << c.name;
        }
    }
}

// --- the picture loader ---

class PictureLoader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        previous_ = std::make_unique<TBitmap>();
        previous_->SetSize(3, 3, clYellow);
        // Taken before the bitmap is moved into the picture, which empties previous_. It serves
        // for comparing addresses and owns nothing.
        previousPtr_ = previous_.get();
        picture_.SetGraphic(std::move(previous_));
        // Connected after the starting picture is set, so that setting it is not counted and
        // changes_ begins at 0 for the test.
        picture_.OnChange = [this] { ++changes_; };
    }

    std::string Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)).toStdString(); }
    std::string Make(const char* name, const std::vector<uint8_t>& bytes) const
    {
        const std::string path = Path(name);
        WriteFile(path, bytes);
        return path;
    }
    // The load fails with this message and the picture stays as it was.
    void ExpectFails(const std::string& path, const std::string& message)
    {
        try {
            picture_.LoadFromFile(path);
            ADD_FAILURE() << path << " loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message) << path;
        }
        // Compares the object and not its contents: a failed load must leave the very same graphic
        // in place, not an equal copy, and must not announce a change.
        EXPECT_EQ(picture_.Graphic(), previousPtr_) << path;
        EXPECT_EQ(changes_, 0) << path;
    }

    QTemporaryDir dir_;
    TPicture picture_;
    std::unique_ptr<TBitmap> previous_;
    TGraphic* previousPtr_ = nullptr;
    int changes_ = 0;
};

TEST_F(PictureLoader, PicksTheKindByTheLowerCasedExtension)
{
    const std::vector<uint8_t> bmp = DecoderBmp(4, 2, 24);
    // The case of the letters must not matter, and of several dots the last one counts:
    // two.dots.bmp is a bitmap.
    for (const char* name : {"logo.bmp", "LOGO.BMP", "Mixed.BmP", "two.dots.bmp"}) {
        picture_.LoadFromFile(Make(name, bmp));
        auto* bitmap = dynamic_cast<TBitmap*>(picture_.Graphic());
        ASSERT_NE(bitmap, nullptr) << name;
        EXPECT_TRUE(PixelsAre(*bitmap, 4, 2, PatternColor)) << name;
    }
    // One notification for each of the four loads, neither none nor two; the icon below makes it
    // five.
    EXPECT_EQ(changes_, 4);

    picture_.LoadFromFile(Make("app.ico", IconFile()));
    EXPECT_NE(dynamic_cast<TIcon*>(picture_.Graphic()), nullptr);
    EXPECT_EQ(picture_.Width(), 16);
    EXPECT_EQ(changes_, 5);
}

TEST_F(PictureLoader, RefusesOtherExtensionsBeforeOpening)
{
    // These are the bytes of a good bitmap, so the files are refused for their names and not for
    // what is in them.
    const std::vector<uint8_t> bmp = DecoderBmp(4, 2, 24);
    // The folder has a dot in its name while the file inside has none. The extension must come
    // from the last part of the path, so x.bmp/noext has an empty one.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("x.bmp")));
    const std::pair<std::string, const char*> cases[] = {
        {Make("photo.Jpg", bmp), "jpg"}, {Make("photo.jpeg", bmp), "jpeg"}, {Make("photo.JPG", bmp), "jpg"},
        {Make("noext", bmp), ""},        {Make("x.bmp/noext", bmp), ""},    {Make("trailing.", bmp), ""},
        {Make("a.emf", bmp), "emf"},     {Make("a.WMF", bmp), "wmf"},       {Make("a.bmp.xcf", bmp), "xcf"},
        {Path("missing.pcx"), "pcx"},  // not opened at all: the extension decides first
    };
    for (const auto& [path, ext] : cases)
        ExpectFails(path, FormatMessage(Messages::UnknownExtension, ext));
}

TEST_F(PictureLoader, ReportsFilesThatCannotBeOpenedOrRead)
{
    ExpectFails(Path("missing.bmp"), FormatMessage(Messages::FOpenError, Path("missing.bmp")));
    // A folder with this name passes the check of the extension, so it has to be turned down on
    // opening, with the same message as a file that does not exist.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("folder.bmp")));
    ExpectFails(Path("folder.bmp"), FormatMessage(Messages::FOpenError, Path("folder.bmp")));

    ExpectFails(Make("empty.ico", {}), Messages::InvalidIcon);
    // An empty file is damaged, not a picture of no pixels (a stream's
    // empty rest still gives an empty bitmap).
    ExpectFails(Make("empty.bmp", {}), Messages::InvalidBitmap);
    // The extension alone picks the reader; the contents are not used to find a better one. A
    // bitmap named .ico and an icon named .bmp therefore fail with the message of the kind the
    // name promised.
    ExpectFails(Make("bitmap.ico", DecoderBmp(4, 2, 24)), Messages::InvalidIcon);
    ExpectFails(Make("icon.bmp", IconFile()), Messages::InvalidBitmap);
    // 60 bytes leave the 54 of the headers and 6 of the 24 pixel bytes, so the headers are
    // accepted and the reading of the pixels fails.
    ExpectFails(Make("cut.bmp", Cut(DecoderBmp(4, 2, 24), 60)), Messages::ReadError);
}

}  // namespace
