// PNG, GIF, WebP and TIFF through the picture's loader: exact pixels and
// opacity, the first frame of a GIF, damaged files, and the memory check
// before the pixels are read.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "PictureFixtures.h"
#include "TrickleStream.h"
#include "engine/Exceptions.h"
#include "platform/Graphics.h"
#include "engine/MemoryGuard.h"
#include "platform/PictureReader.h"
#include "engine/Streams.h"

namespace {

using namespace Qt::StringLiterals;
using namespace std::string_literals;
using picfix::TBytes;

// Makes MemoryGuard report a fixed amount for the length of a scope. The destructor clears the
// override even when a failed ASSERT leaves the test early. It goes back to no override, not to a
// previous one, so these objects are not meant to be nested.
class MemoryOverride {
public:
    explicit MemoryOverride(uint64_t bytes) { MemoryGuard::SetAvailableOverride(bytes); }
    ~MemoryOverride() { MemoryGuard::SetAvailableOverride(std::nullopt); }
};

// Every pixel's colour and opacity, reporting the first difference only.
::testing::AssertionResult SamePixels(const TBitmap& bitmap, const QImage& expected)
{
    // The sizes are compared first so that the loops below read inside both pictures.
    if (bitmap.Width() != expected.width() || bitmap.Height() != expected.height())
        return ::testing::AssertionFailure() << "size " << bitmap.Width() << "x" << bitmap.Height();
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb want = expected.pixel(x, y);
            const TColor got = bitmap.Pixel(x, y);
            const QRgb have = qRgba(got.Red(), got.Green(), got.Blue(), bitmap.Alpha(x, y));
            // A fully transparent pixel's colour is nobody's business.
            if (have != want && !(qAlpha(want) == 0 && qAlpha(have) == 0))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << std::hex << have << ", expected " << want;
        }
    return ::testing::AssertionSuccess();
}

// Repeats the index formula of GifPatternFrame, and the two have to change together. With
// `transparent` 4, pixels (4, 0) and (1, 1) both have index 4 and become fully transparent.
QImage GifImage(int width, int height, int shift, int transparent = -1)
{
    const std::vector<uint32_t> palette = picfix::GifPalette();
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int index = (x + 3 * y + shift) % 16;
            image.setPixel(x, y, index == transparent ? 0u : 0xFF000000u | palette[size_t(index)]);
        }
    return image;
}

// Starts every test with a yellow 3 x 3 bitmap in the picture, so a failed load can be told from
// one that emptied or replaced it.
class PictureKinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        auto previous = std::make_unique<TBitmap>();
        previous->SetSize(3, 3, clYellow);
        // Taken before the move, after which the picture owns the bitmap. The tests compare this
        // address and do not read through it.
        previous_ = previous.get();
        picture_.SetGraphic(std::move(previous));
        // Hooked up after the first SetGraphic, so setting up the old picture is not counted and
        // changes_ starts at 0.
        picture_.OnChange = [this] { ++changes_; };
    }

    std::string Make(const std::string& name, const TBytes& bytes) const
    {
        const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
        picfix::WriteFile(path, bytes);
        return path;
    }

    // The load fails with this message and the picture stays as it was.
    void ExpectFails(const std::string& name, const TBytes& bytes, const std::string& message)
    {
        SCOPED_TRACE(name);
        try {
            picture_.LoadFromFile(Make(name, bytes));
            // Reports without leaving, so the checks of the picture below still run after a load
            // that should have failed.
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
        EXPECT_EQ(picture_.Graphic(), previous_);
        // The count covers the whole test, so ExpectFails has to be called before any successful
        // load in the same test.
        EXPECT_EQ(changes_, 0);
    }

    QTemporaryDir dir_;
    TPicture picture_;
    TGraphic* previous_ = nullptr;
    int changes_ = 0;
};

// Loads all cases into the same picture one after the other, so each load also has to replace the
// result of the one before. The extensions vary in case on purpose: the kind must be recognised
// from .PNG, .WebP and .GIF as well.
TEST_F(PictureKinds, EachKindGivesItsExactPixelsAndOpacity)
{
    const QImage opaque = picfix::Pattern(13, 7);
    const QImage clear = picfix::Pattern(11, 6, picfix::TAlpha::Steps);
    const QImage cutOut = picfix::Pattern(11, 6, picfix::TAlpha::Binary);
    const std::vector<uint32_t> palette = picfix::GifPalette();
    const struct Case {
        const char* file;
        TBytes bytes;
        QImage expected;
        bool alpha;
    } cases[] = {
        {"opaque.png", picfix::Encode(opaque, "png"), opaque, false},
        {"LOGO.PNG", picfix::Encode(clear, "png"), clear, true},
        {"opaque.webp", picfix::Encode(opaque, "webp"), opaque, false},
        {"clear.WebP", picfix::Encode(clear, "webp"), clear, true},
        {"opaque.tif", picfix::Encode(opaque, "tiff"), opaque, false},
        {"cut out.tiff", picfix::Encode(cutOut, "tiff"), cutOut, true},
        // The first frame of two, which differ in every pixel.
        {"two frames.gif",
         picfix::Gif(9, 5, palette, {picfix::GifPatternFrame(9, 5), picfix::GifPatternFrame(9, 5, 7)}),
         GifImage(9, 5, 0), false},
        {"clear.GIF", picfix::Gif(9, 5, palette, {picfix::GifPatternFrame(9, 5)}, 4), GifImage(9, 5, 0, 4),
         true},
    };
    int changes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        picture_.LoadFromFile(Make(c.file, c.bytes));
        // Exactly one notification per load: none missing, and no second one while the picture is
        // being replaced.
        EXPECT_EQ(changes_, ++changes);
        const auto* bitmap = dynamic_cast<const TBitmap*>(picture_.Graphic());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->HasAlpha(), c.alpha);
        EXPECT_TRUE(SamePixels(*bitmap, c.expected));
    }
}

// Spoils each kind in the same six ways and expects the same message each time, with the yellow
// bitmap untouched. A missing file is a different matter and raises EFOpenError.
TEST_F(PictureKinds, DamagedFilesRaiseTheInvalidPictureErrorAndKeepThePicture)
{
    const QImage image = picfix::Pattern(40, 30, picfix::TAlpha::Steps);
    const std::vector<uint32_t> palette = picfix::GifPalette();
    // Qt's reader draws whatever a GIF's pixel codes say, as browsers do;
    // what it cannot read past is a block that is none of a GIF's.
    TBytes gifWithBadBlock = picfix::Gif(40, 30, palette, {picfix::GifPatternFrame(40, 30)});
    // Signature 6, screen descriptor 7, palette 16 * 3 = 48 and graphic control 8 bytes put the
    // image descriptor at offset 69. The ASSERT below stops the test if Gif ever lays its blocks
    // out differently, as another byte would then be changed.
    constexpr size_t kFrameBlock = 6 + 7 + 48 + 8;
    ASSERT_EQ(gifWithBadBlock[kFrameBlock], 0x2C);
    gifWithBadBlock[kFrameBlock] = 0x2D;
    const struct Kind {
        const char* ext;
        TBytes bytes;
        // Flipped bytes where the reader notices them: PNG and WebP check
        // their data, TIFF its directory at the end.
        TBytes damaged;
    } kinds[] = {
        {"png", picfix::Encode(image, "png"), picfix::Damaged(picfix::Encode(image, "png"))},
        {"gif", picfix::Gif(40, 30, palette, {picfix::GifPatternFrame(40, 30)}), gifWithBadBlock},
        {"webp", picfix::Encode(image, "webp"), picfix::Damaged(picfix::Encode(image, "webp"))},
        {"tif", picfix::Encode(image, "tiff"), picfix::Damaged(picfix::Encode(image, "tiff"), 0.9, 1.0)},
    };
    const TBytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    for (const Kind& k : kinds) {
        const std::string ext = k.ext;
        ExpectFails("empty." + ext, {}, Messages::InvalidBitmap);
        // 16 bytes end a PNG right before the contents of IHDR, and a GIF after the first colour
        // of its palette.
        ExpectFails("header only." + ext, picfix::Cut(k.bytes, 16), Messages::InvalidBitmap);
        ExpectFails("cut." + ext, picfix::Cut(k.bytes, k.bytes.size() / 2), Messages::InvalidBitmap);
        // For a PNG the last 20 bytes are the whole IEND chunk (12) and the final 8 bytes of the
        // chunk before it.
        ExpectFails("cut near the end." + ext, picfix::Cut(k.bytes, k.bytes.size() - 20),
                    Messages::InvalidBitmap);
        ExpectFails("damaged." + ext, k.damaged, Messages::InvalidBitmap);
        ExpectFails("a bitmap." + ext, bmp, Messages::InvalidBitmap);
    }
    try {
        picture_.LoadFromFile(dir_.filePath("missing.png").toStdString());
        ADD_FAILURE() << "loaded";
    } catch (const EFOpenError&) {
    }
    // Not being able to open the file must leave the picture alone too.
    EXPECT_EQ(picture_.Graphic(), previous_);
}

TEST_F(PictureKinds, DeclaredSizeBeyondTheMemoryIsRefusedBeforeReading)
{
    // 3000 x 3000 pixels want some 36 MB; few bytes each in the file.
    QImage large(3000, 3000, QImage::Format_Mono);
    // A new QImage has undefined contents. One value throughout makes them known and lets the PNG
    // and WebP files shrink to very little.
    large.fill(0);
    // The logical screen says 3000 x 3000; the one frame covers 3 x 1.
    TBytes gif = picfix::Gif(3, 1, picfix::GifPalette(), {picfix::GifPatternFrame(3, 1)});
    // Bytes 6 to 9 hold the screen's width and height, low byte first: 3000 is stored as B8 0B.
    // The frame's own descriptor further on still says 3 x 1, so a check that looked at the frame
    // alone would let this file through.
    gif[6] = uint8_t(3000 & 0xFF);
    gif[7] = uint8_t(3000 >> 8);
    gif[8] = uint8_t(3000 & 0xFF);
    gif[9] = uint8_t(3000 >> 8);
    // 16 MB, or 16,777,216 bytes, are less than the 36,000,000 that 3000 x 3000 pixels take at 4
    // bytes each.
    const MemoryOverride memory(16u << 20);
    const std::pair<const char*, TBytes> cases[] = {
        {"large.png", picfix::Encode(large, "png")},
        {"large.webp", picfix::Encode(large.convertToFormat(QImage::Format_RGB32), "webp")},
        {"large.tiff", picfix::Encode(large, "tiff")},
        {"large.gif", gif},
    };
    for (const auto& [file, bytes] : cases)
        ExpectFails(file, bytes, Messages::OutOfMemory);
}

// A little-endian TIFF with its width and height set anew (as 32-bit
// values), everything else as written.
TBytes WithTiffSize(TBytes tiff, uint32_t width, uint32_t height)
{
    // Reads n bytes, low byte first, by starting at the highest one. at() throws when a broken
    // offset leads outside the file.
    auto get = [&tiff](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | tiff.at(at + size_t(i));
        return v;
    };
    auto put = [&tiff](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            tiff.at(at + size_t(i)) = uint8_t(v >> (8 * i));
    };
    EXPECT_EQ(get(0, 2), 0x4949u);  // "II"
    // Bytes 4 to 7 of the header say where the directory starts. It opens with a 2-byte count,
    // followed by entries of 12 bytes: tag, type, number of values, and the value at offset 8.
    const size_t ifd = get(4, 4);
    const uint32_t entries = get(ifd, 2);
    for (uint32_t e = 0; e < entries; ++e) {
        const size_t at = ifd + 2 + 12 * e;
        const uint32_t tag = get(at, 2);
        if (tag == 256 || tag == 257) {
            // The type is set along with the value because a SHORT entry is read as two bytes, and
            // the low two bytes of 2^30 are both 0.
            put(at + 2, 4, 2);  // LONG
            put(at + 8, tag == 256 ? width : height, 4);
        }
    }
    return tiff;
}

TEST_F(PictureKinds, SizesWhoseBytesPass64BitsAreRefusedAsTooLarge)
{
    // 2^30 x 2^30 pixels at 4 bytes are 2^62 bytes, and 2^65 bits: counted
    // in 64 bits that would wrap round to nothing.
    const TBytes tiff = WithTiffSize(picfix::Encode(picfix::Pattern(8, 8), "tiff"), 1u << 30, 1u << 30);
    // With this little memory any size counted correctly is refused; just a product wrapped round
    // to a small number would seem to fit.
    const MemoryOverride memory(16u << 20);
    ExpectFails("huge.tiff", tiff, Messages::OutOfMemory);
}

TEST_F(PictureKinds, QtsLimitIsRaisedAsFarAsTheMemoryAllowsAndPutBack)
{
    // A limit of 1 MB stands for Qt's 256 MB: a picture of 4 MB passes it
    // when the memory is there, and the limit is back afterwards.
    const int limit = QImageReader::allocationLimit();
    // 1000 x 1000 pixels at 4 bytes are 4,000,000 bytes, well over this limit of 1 MB, so the load
    // succeeds only if the loader raises the limit itself.
    QImageReader::setAllocationLimit(1);
    const QImage image = picfix::Pattern(1000, 1000, picfix::TAlpha::Steps);
    picture_.LoadFromFile(Make("large.png", picfix::Encode(image, "png")));
    EXPECT_EQ(QImageReader::allocationLimit(), 1);
    const auto* bitmap = dynamic_cast<const TBitmap*>(picture_.Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(SamePixels(*bitmap, image));
    // The limit is static in QImageReader and holds for the whole process, so later tests would
    // otherwise inherit the 1 MB.
    QImageReader::setAllocationLimit(limit);
}

// A PNG's chunks as type and data, and a PNG made of such chunks.
using TChunks = std::vector<std::pair<std::string, TBytes>>;

// Takes a well-formed PNG apart: after the 8-byte signature, a chunk is 4 bytes of length, 4 of
// type, the data and 4 of checksum. The declared length sets the range copied and is not compared
// with the file's size. Checksums are dropped, as Png works them out anew.
TChunks PngChunks(const TBytes& png)
{
    TChunks chunks;
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 |
                              size_t(png[at + 3]);
        chunks.emplace_back(std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8),
                            TBytes(png.begin() + long(at) + 8, png.begin() + long(at + 8 + length)));
        at += 12 + length;
    }
    return chunks;
}

// The reverse of PngChunks. Since PngChunk computes a fresh checksum, a changed order or type
// reaches the reader with valid checksums, and a refusal is not down to those.
TBytes Png(const TChunks& chunks)
{
    TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const auto& [type, data] : chunks) {
        const TBytes chunk = picfix::PngChunk(type.c_str(), data);
        png.insert(png.end(), chunk.begin(), chunk.end());
    }
    return png;
}

TBytes Bytes(const QByteArray& data)
{
    return TBytes(data.begin(), data.end());
}

// The zTXt and iCCP chunks hold a bare zlib stream after their own header bytes.
QByteArray Zlib(const QByteArray& data)
{
    return qCompress(data).mid(4);  // without Qt's length in front
}

// Loads every file twice, once with a plain QImageReader and once through the picture, and
// compares the two. What Qt makes of a colour profile or a gamma value is therefore not written
// down here; the loader simply has to agree with it.
TEST_F(PictureKinds, PngChunksThatDecideNoPixelLeaveTheFilesPixelsAsQtGivesThem)
{
    // Each picture with every chunk that libpng knows and Qt reads beside
    // the pixels, and an unknown one; sBIT and bKGD in each colour type's
    // own form. The pixels must be what Qt's reader gives for the whole
    // file.
    const QImage clear = picfix::Pattern(11, 6, picfix::TAlpha::Steps);
    QImage grey16 = picfix::Pattern(9, 5).convertToFormat(QImage::Format_Grayscale16);
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    ASSERT_FALSE(profile.isEmpty());
    // The _ba suffix keeps the zero bytes inside the literals, which end keywords and fill in
    // flags; a plain C string would stop at the first. The sCAL text is written in pieces because
    // "\x01" directly before "1.5" would be read as a longer hex number, and "\0" directly before
    // "2.5" as the octal escape \02.
    const TBytes ancillary[] = {
        picfix::PngChunk("tEXt", Bytes("Title\0Fuji"_ba)),
        picfix::PngChunk("zTXt", Bytes("Comment\0\0"_ba + Zlib(QByteArray(5000, 'x')))),
        picfix::PngChunk("iTXt", Bytes("Author\0\0\0\0\0Hokusai"_ba)),
        picfix::PngChunk("iCCP", Bytes("P3\0\0"_ba + Zlib(profile))),
        picfix::PngChunk("gAMA", {0, 1, 0x86, 0xA0}),  // 1.0: no curve at all
        picfix::PngChunk("cHRM", TBytes(32, 7)),
        picfix::PngChunk("sRGB", {0}),
        picfix::PngChunk("sCAL", Bytes("\x01"
                                       "1.5\0"
                                       "2.5"_ba)),
        picfix::PngChunk("pHYs", {0, 0, 14, 196, 0, 0, 14, 196, 1}),
        picfix::PngChunk("tIME", {7, 234, 12, 16, 12, 0, 0}),
        picfix::PngChunk("quUx", Bytes("an unknown ancillary chunk"_ba)),
    };
    // sBIT has one byte per channel: four for colour with opacity, three for a palette and one for
    // grey. bKGD is three 16-bit values, a palette index or one 16-bit grey.
    const struct {
        const char* name;
        TBytes png;
        TBytes sBit;
        TBytes bKgd;
    } pictures[] = {
        {"clear", picfix::Encode(clear, "png"), {3, 3, 3, 3}, {0, 200, 0, 10, 0, 10}},
        {"palette", picfix::Encode(clear.convertToFormat(QImage::Format_Indexed8), "png"), {3, 3, 3}, {1}},
        {"grey16", picfix::Encode(grey16, "png"), {5}, {0x80, 0}},
    };
    for (const auto& picture : pictures) {
        std::vector<TBytes> all(std::begin(ancillary), std::end(ancillary));
        all.push_back(picfix::PngChunk("sBIT", picture.sBit));
        all.push_back(picfix::PngChunk("bKGD", picture.bKgd));
        // Each chunk goes in alone first and then all together: 11 shared ones plus sBIT and bKGD
        // make 13 sets of one and a 14th with everything. The number in the file name is the
        // position in this list and tells which chunk failed.
        std::vector<std::vector<TBytes>> sets;
        for (const TBytes& one : all)
            sets.push_back({one});
        sets.push_back(all);
        for (size_t i = 0; i < sets.size(); ++i) {
            const std::string name = std::string(picture.name) + "-" + std::to_string(i) + ".png";
            SCOPED_TRACE(name);
            const TBytes bytes = picfix::WithPngChunks(picture.png, sets[i]);
            // QBuffer keeps a pointer to this array instead of a copy, so the array is declared
            // first and outlives the buffer and the reader.
            QByteArray whole(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
            QBuffer buffer(&whole);
            QImageReader reader(&buffer, "png");
            const QImage qt = reader.read();
            // If Qt itself cannot read the file there is nothing to compare with, so the test
            // stops here instead of blaming the loader.
            ASSERT_FALSE(qt.isNull()) << reader.errorString().toStdString();
            picture_.LoadFromFile(Make(name, bytes));
            const auto* bitmap = dynamic_cast<const TBitmap*>(picture_.Graphic());
            ASSERT_NE(bitmap, nullptr);
            EXPECT_TRUE(SamePixels(*bitmap, qt.convertToFormat(QImage::Format_ARGB32)));
        }
    }
}

// 16-bit samples to 8 bits as the desktop has always had them: the nearest
// of v / 257 (Qt 6.4's reader gave that for every 16-bit kind it read
// right), so 128 gives 0 and 385 gives 1.
uint8_t Nearest8(uint16_t v)
{
    return uint8_t((uint32_t(v) + 128) / 257);
}

TEST_F(PictureKinds, SixteenBitSamplesBecomeTheNearestEightBitValue)
{
    // The values either side of each rounding step that a formula of
    // shifts gets wrong, and both ends.
    const std::vector<uint16_t> values = {0, 128, 129, 385, 386, 26085, 32767, 32896, 65407, 65535};
    const int width = int(values.size());
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    ASSERT_FALSE(profile.isEmpty());
    const TBytes iccp = picfix::PngChunk("iCCP", Bytes("P3\0\0"_ba + Zlib(profile)));
    const TBytes gama = picfix::PngChunk("gAMA", {0, 0, 0xB1, 0x8F});  // 1 / 2.2: not applied
    // The transparent colour, and beside it a pixel that differs from it
    // only in the last sample's low byte and so stays opaque.
    const uint16_t clear[3] = {300, 301, 302};
    const struct {
        const char* name;
        int colourType;
        std::vector<TBytes> chunks;
    } kinds[] = {
        {"grey", 0, {}},
        {"grey with a profile", 0, {iccp}},
        {"grey with gamma", 0, {gama}},
        {"rgb", 2, {}},
        {"rgb with a profile", 2, {iccp}},
        {"rgb with gamma", 2, {gama}},
        {"grey and opacity", 4, {}},
        {"rgb and opacity", 6, {}},
        {"grey with a transparent grey", 0, {picfix::PngChunk("tRNS", picfix::BigEndian16({clear[0]}))}},
        {"rgb with a transparent colour",
         2,
         {picfix::PngChunk("tRNS", picfix::BigEndian16({clear[0], clear[1], clear[2]}))}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const bool colour = kind.colourType & 2;
        const bool opacity = kind.colourType & 4;
        const bool transparentColour = !kind.chunks.empty() && kind.chunks[0][4] == 't';
        // Two rows: the values, then the transparent colour and its near
        // miss (or the values reversed).
        std::vector<uint16_t> samples;
        QImage expected(width, 2, QImage::Format_ARGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) {
                uint16_t v[4] = {values[size_t(y == 0 ? x : width - 1 - x)], 0, 0, 65535};
                v[1] = uint16_t(65535 - v[0]);
                v[2] = uint16_t(v[0] ^ 0x5555);
                v[3] = values[size_t(width - 1 - x)];
                if (transparentColour && y == 1 && x < 2) {
                    std::copy(clear, clear + 3, v);
                    v[colour ? 2 : 0] += uint16_t(x);  // x = 1: the near miss
                }
                const uint16_t grey = v[0];
                if (!colour)
                    v[1] = v[2] = grey;
                samples.push_back(v[0]);
                if (colour) {
                    samples.push_back(v[1]);
                    samples.push_back(v[2]);
                }
                if (opacity)
                    samples.push_back(v[3]);
                int alpha = opacity ? Nearest8(v[3]) : 255;
                if (transparentColour && y == 1 && x == 0)
                    alpha = 0;
                expected.setPixel(x, y, qRgba(Nearest8(v[0]), Nearest8(v[1]), Nearest8(v[2]), alpha));
            }
        const TBytes png = picfix::Png16(width, 2, kind.colourType, samples, kind.chunks);
        picture_.LoadFromFile(Make("sixteen.png", png));
        const auto* bitmap = dynamic_cast<const TBitmap*>(picture_.Graphic());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_TRUE(SamePixels(*bitmap, expected));
        EXPECT_EQ(bitmap->HasAlpha(), opacity || transparentColour);
    }

    // The 70-byte grey picture of 128 and 385.
    const TBytes small = picfix::Png16(2, 1, 0, {128, 385});
    EXPECT_EQ(small.size(), 70u);
    picture_.LoadFromFile(Make("small.png", small));
    const auto* bitmap = dynamic_cast<const TBitmap*>(picture_.Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Pixel(0, 0), TColor::FromRgb(0, 0, 0));
    EXPECT_EQ(bitmap->Pixel(1, 0), TColor::FromRgb(1, 1, 1));
}

TEST_F(PictureKinds, APngWiderThanAMillionPixelsLoadsWithinThePixelLimit)
{
    // Qt's reader left libpng its limit of 1,000,000 pixels a side and called
    // such a file damaged; the pixel limit and the memory decide, as for
    // every other kind.
    const int width = 1000001;
    std::vector<uint16_t> samples(size_t(width), 0);
    samples.back() = 65535;
    picture_.LoadFromFile(Make("wide.png", picfix::Png16(width, 1, 0, samples)));
    const auto* bitmap = dynamic_cast<const TBitmap*>(picture_.Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), width);
    EXPECT_EQ(bitmap->Pixel(width - 1, 0), TColor::FromRgb(255, 255, 255));
    EXPECT_EQ(bitmap->Pixel(0, 0), TColor::FromRgb(0, 0, 0));
}

TEST_F(PictureKinds, PngChunksPastTheEndOrOutOfFormAreDamage)
{
    const TBytes png = picfix::Encode(picfix::Pattern(12, 6), "png");
    // A 57-byte file whose text chunk declares 1.6 GB: refused before any
    // library reads it (libpng would allocate what it declares).
    // The same with 1.17 GB in a zTXt, and a 128-byte file whose tEXt
    // declares 2.1 GB: the web page's reader took 1.3 and 2.1 GB for them
    // before it was this one.
    auto declaring = [](const char* type, uint32_t declared, size_t size) {
        TBytes file = picfix::Cut(picfix::Encode(picfix::Pattern(1, 1), "png"), 33);
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(uint8_t(declared >> shift));
        file.insert(file.end(), type, type + 4);
        for (const char c : "Comment\0a few words and some more"s)
            file.push_back(uint8_t(c));
        while (file.size() < size)
            file.push_back('x');
        return picfix::Cut(file, size);
    };
    const TBytes hugeText = declaring("tEXt", 1600000000, 57);
    const TBytes hugeZtxt = declaring("zTXt", 1170000000, 57);
    const TBytes longText = declaring("tEXt", 0x7FFFFFFF, 128);

    // The image data in two runs with a text chunk between them.
    TChunks chunks = PngChunks(png);
    TChunks split;
    for (const auto& chunk : chunks) {
        if (chunk.first != "IDAT") {
            split.push_back(chunk);
            continue;
        }
        const TBytes& data = chunk.second;
        split.emplace_back("IDAT", TBytes(data.begin(), data.begin() + long(data.size() / 2)));
        split.emplace_back("tEXt", Bytes("Note\0between"_ba));
        split.emplace_back("IDAT", TBytes(data.begin() + long(data.size() / 2), data.end()));
    }
    TChunks badType = chunks;
    badType.insert(badType.begin() + 1, {"tE1t", Bytes("x"_ba)});
    // Without IEND, the last chunk declaring one byte more than the file has.
    ASSERT_EQ(chunks.back().first, "IEND");
    const TChunks noEnd(chunks.begin(), chunks.end() - 1);
    TBytes pastTheEnd = Png(noEnd);
    pastTheEnd[pastTheEnd.size() - 12 - noEnd.back().second.size() + 3] += 1;
    const std::pair<const char*, TBytes> cases[] = {
        {"huge text.png", hugeText},
        {"huge compressed text.png", hugeZtxt},
        {"long text.png", longText},
        {"split data.png", Png(split)},
        {"bad type.png", Png(badType)},
        {"past the end.png", pastTheEnd},
        {"half a chunk header.png", picfix::Cut(png, 33 + 5)},
    };
    for (const auto& [file, bytes] : cases)
        ExpectFails(file, bytes, Messages::InvalidBitmap);
}

// An intact file in a form the decoder lacks must be told apart from a broken one: the user sees
// what the form is instead of hearing that the file is damaged.
TEST_F(PictureKinds, TiffVariantsThatTheReaderCannotDecodeAreNamedNotCalledDamaged)
{
    using picfix::TTiffForm;
    const std::string prefix = "このＴＩＦＦ形式 (";
    const std::string suffix = ") には対応していません";
    // Fields not named keep the defaults of TTiffForm, 8-bit unsigned grey in little-endian order.
    // The variant in the message names what stands in the way: the depth alone when it is unusual
    // in itself (12, 3, 24), and the colour model as well when the combination is the trouble,
    // such as RGB with 4 bits.
    const struct {
        const char* file;
        TTiffForm form;
        const char* variant;
    } unsupported[] = {
        {"twelve.tif", {.bitsPerSample = 12}, "12 ビット/サンプル"},
        {"twelve rgb.tif",
         {.bitsPerSample = 12, .samplesPerPixel = 3, .photometric = 2, .bigEndian = true},
         "12 ビット/サンプル"},
        {"three.tif", {.bitsPerSample = 3}, "3 ビット/サンプル"},
        {"24 rgb.tif", {.bitsPerSample = 24, .samplesPerPixel = 3, .photometric = 2}, "24 ビット/サンプル"},
        {"4 rgb.tif", {.bitsPerSample = 4, .samplesPerPixel = 3, .photometric = 2}, "RGB, 4 ビット/サンプル"},
        {"cmyk16.tif",
         {.bitsPerSample = 16, .samplesPerPixel = 4, .photometric = 5},
         "CMYK, 16 ビット/サンプル"},
        {"float grey.tif",
         {.bitsPerSample = 32, .sampleFormat = 3},
         "グレー, 浮動小数点, 32 ビット/サンプル"},
        {"float rgb 8.tif",
         {.samplesPerPixel = 3, .photometric = 2, .sampleFormat = 3},
         "RGB, 浮動小数点, 8 ビット/サンプル"},
    };
    for (const auto& c : unsupported)
        ExpectFails(c.file, picfix::Tiff(5, 3, c.form), prefix + c.variant + suffix);
    // Checks the message builder by itself against a complete literal, independent of the prefix
    // and suffix put together above.
    EXPECT_EQ(EInvalidGraphic::UnsupportedVariant("ＴＩＦＦ", "12 ビット/サンプル").Message(),
              "このＴＩＦＦ形式 (12 ビット/サンプル) には対応していません");

    // A damaged file keeps the damaged picture's message, of a variant that
    // decodes or of one whose directory cannot be read.
    const TBytes grey = picfix::Tiff(5, 3, {});
    const TBytes twelve = picfix::Tiff(5, 3, {.bitsPerSample = 12});
    // The strip is the last thing in the file and holds 5 * 3 = 15 bytes, so the cut leaves the
    // directory whole and 11 bytes of pixels.
    ExpectFails("cut grey.tif", picfix::Cut(grey, grey.size() - 4), Messages::InvalidBitmap);
    // 20 bytes end inside the first directory entry, which runs from 10 to 21. The 12 bits per
    // sample are never reached, so the file counts as damaged and not as an unsupported form.
    ExpectFails("cut directory.tif", picfix::Cut(twelve, 20), Messages::InvalidBitmap);

    // The fixture's variants that decode do.
    for (const TTiffForm& form : {TTiffForm{}, TTiffForm{.bitsPerSample = 4},
                                  TTiffForm{.bitsPerSample = 16, .samplesPerPixel = 3, .photometric = 2},
                                  TTiffForm{.bitsPerSample = 32,
                                  .samplesPerPixel = 4,
                                  .photometric = 2,
                                  .sampleFormat = 3,
                                  .bigEndian = true},
                                  TTiffForm{.bitsPerSample = 8, .samplesPerPixel = 4, .photometric = 5}}) {
        SCOPED_TRACE(form.bitsPerSample);
        // These loads replace the picture and raise the change count, so they come after the
        // ExpectFails calls. They also show that the refusals above are not caused by a mistake in
        // the way Tiff builds its files.
        EXPECT_NO_THROW(picture_.LoadFromFile(Make("good.tif", picfix::Tiff(5, 3, form))));
    }
}

TEST(PictureReader, ReadsFromTheStreamsPositionToItsEnd)
{
    // PNG through our reader; GIF walked by the engine's byte reader, then
    // read by Qt's from the same place.
    const QImage image = picfix::Pattern(5, 4);
    const struct {
        const char* format;
        TBytes bytes;
        QImage image;
    } cases[] = {
        {"png", picfix::Encode(image, "png"), image},
        {"gif", picfix::Gif(4, 3, picfix::GifPalette(), {picfix::GifPatternFrame(4, 3)}), GifImage(4, 3, 0)},
    };
    for (const auto& c : cases) {
        for (const bool inMemory : {true, false}) {
            SCOPED_TRACE(std::string(c.format) + (inMemory ? " in memory" : " trickled"));
            TBytes bytes = {'x', 'y', 'z'};
            bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
            TMemoryStream memory;
            memory.WriteBuffer(bytes.data(), int32_t(bytes.size()));
            TTrickleStream trickle(bytes);
            TStream& stream = inMemory ? static_cast<TStream&>(memory) : trickle;
            stream.SetPosition(3);
            TBitmap bitmap;
            bitmap.SetImage(ReadPicture(stream, c.format));
            EXPECT_TRUE(SamePixels(bitmap, c.image));
        }
    }
}

TEST(PictureReader, BlockWalksReadThroughABuffer)
{
    // A GIF of 200,000 comment blocks before its frame, and a PNG of
    // 100,000 empty image data chunks before its data: each about 1 MB, and
    // read in a few hundred reads of the stream, not one for each field.
    const std::vector<uint32_t> palette = picfix::GifPalette();
    TBytes gif = picfix::Gif(4, 3, palette, {picfix::GifPatternFrame(4, 3)});
    TBytes comments;
    for (int i = 0; i < 200000; ++i)
        comments.insert(comments.end(), {0x21, 0xFE, 1, 'x', 0});
    gif.insert(gif.begin() + 13 + 3 * 16, comments.begin(), comments.end());  // after the colour table
    const std::vector<uint16_t> samples(4 * 3 * 3, 0x8080);
    const TBytes png =
        picfix::Png16(4, 3, 2, samples, std::vector<TBytes>(100000, picfix::PngChunk("IDAT", {})));
    QImage grey(4, 3, QImage::Format_RGB32);
    grey.fill(QColor(0x80, 0x80, 0x80));
    const struct {
        const char* format;
        const TBytes& bytes;
        QImage image;
    } cases[] = {
        {"gif", gif, GifImage(4, 3, 0)},
        {"png", png, grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_GT(c.bytes.size(), 1000000u);
        TTrickleStream stream(c.bytes, 1 << 30);
        TBitmap bitmap;
        bitmap.SetImage(ReadPicture(stream, c.format));
        EXPECT_TRUE(SamePixels(bitmap, c.image));
        EXPECT_LT(stream.Reads(), 1000);
    }
}

}  // namespace
