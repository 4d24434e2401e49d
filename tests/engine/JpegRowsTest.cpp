// The row reader: its rows are the decoder's BMP pixels, whichever row it
// starts at (a second reader takes the lower part of a picture that way),
// and it gives up exactly where the decoder has something to say.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "DecodeHarness.h"
#include "TempFolder.h"
#include "JpegFixtures.h"
#include "engine/JpegRows.h"
#include "engine/PixelLimit.h"

using namespace JpegFixtures;

namespace {

struct TFixture {
    const char* name;
    TJpegOptions options;
    bool splittable;
};

const std::vector<TFixture>& Fixtures()
{
    static const std::vector<TFixture> fixtures = {
        {"4:2:0, odd size", {.width = 97, .height = 71}, true},
        {"4:2:0, several iMCU rows", {.width = 150, .height = 133, .quality = 80}, true},
        {"4:2:2", {.width = 80, .height = 53, .chroma422 = true}, true},
        {"4:4:4", {.width = 64, .height = 37, .fullChroma = true}, true},
        {"grey", {.width = 50, .height = 45, .color = TColorModel::Grey}, true},
        {"restart every MCU", {.width = 90, .height = 70, .restartInterval = 1}, true},
        {"restart every 3 MCUs", {.width = 90, .height = 70, .restartInterval = 3}, true},
        {"progressive", {.width = 64, .height = 48, .progressive = true}, false},
        {"one row", {.width = 40, .height = 1}, true},
    };
    return fixtures;
}

// The decoder's BMP of the file, as its pixels.
TBmpImage DecoderPicture(const TBytes& jpeg)
{
    TIJGJpeg decoder;
    decoder.SetDither(dithNone);
    TDecodeRun run(decoder);
    run.Decode(jpeg);
    return ParseBmp(run.bmp);
}

struct TReadRows {
    int32_t firstColumn = 0;  // the first column the reader gave
    std::vector<int32_t> ys;
    std::vector<TBytes> rows;
};

class JpegRowReaderTest : public ::testing::Test {
protected:
    std::string Write(const TBytes& bytes)
    {
        const std::string path = dir_.FilePath("f" + std::to_string(++files_) + ".jpg");
        WriteFile(path, bytes);
        return path;
    }

    // The rows as full-width rows, holding the columns asked for.
    static TReadRows Read(const std::string& path, int32_t first, int32_t end, bool toEnd,
                          int32_t firstColumn = 0, int32_t endColumn = INT32_MAX)
    {
        TJpegRowReader reader(path, TJpegOutputSettings{});
        TReadRows read;
        const size_t pixelBytes = reader.Grey() ? 1 : 3;
        const int32_t from = std::max(firstColumn, 0);
        const int32_t to = std::min(endColumn, reader.Width());
        reader.ReadRows(
            first, end, toEnd,
            [&](int32_t y, const uint8_t* pixels, int32_t given) {
                read.firstColumn = given;
                read.ys.push_back(y);
                TBytes row(size_t(reader.Width()) * pixelBytes);
                if (to > from)
                    std::copy(pixels + (from - given) * pixelBytes, pixels + (to - given) * pixelBytes,
                              row.begin() + from * pixelBytes);
                read.rows.push_back(std::move(row));
            },
            firstColumn, endColumn);
        return read;
    }

    static void ExpectRowsOf(const TBmpImage& bmp, const TReadRows& read, int32_t first, int32_t end,
                             bool grey, const std::string& what, int32_t firstColumn = 0,
                             int32_t endColumn = INT32_MAX)
    {
        ASSERT_EQ(read.ys.size(), size_t(end - first)) << what;
        for (size_t r = 0; r < read.ys.size(); ++r) {
            const int32_t y = first + int32_t(r);
            ASSERT_EQ(read.ys[r], y) << what;
            for (int x = std::max(firstColumn, 0); x < std::min(endColumn, bmp.width); ++x) {
                const uint8_t* p = read.rows[r].data() + (grey ? x : 3 * x);
                const uint32_t bgr =
                    grey ? uint32_t(p[0]) | p[0] << 8 | p[0] << 16 : p[2] | p[1] << 8 | p[0] << 16;
                ASSERT_EQ(bgr, bmp.Bgr(x, y)) << what << ", pixel " << x << "," << y;
            }
        }
    }

private:
    TTempFolder dir_;
    int files_ = 0;
};

}  // namespace

TEST_F(JpegRowReaderTest, RowsAreTheDecodersBmpFromEveryFirstRow)
{
    for (const TFixture& f : Fixtures()) {
        const TBytes jpeg = MakeJpeg(f.options);
        const TBmpImage bmp = DecoderPicture(jpeg);
        const std::string path = Write(jpeg);
        const int32_t h = bmp.height;
        const bool grey = f.options.color == TColorModel::Grey;
        {
            const TJpegRowReader reader(path, TJpegOutputSettings{});
            EXPECT_EQ(reader.Width(), bmp.width) << f.name;
            EXPECT_EQ(reader.Height(), h) << f.name;
            EXPECT_EQ(reader.Grey(), grey) << f.name;
            EXPECT_EQ(reader.Splittable(), f.splittable) << f.name;
        }
        // Around the starts and ends of the groups the library decodes at
        // once (8 and 16 rows), and the middle.
        for (int32_t first :
             {0, 1, 2, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 47, 48, 49, h / 2, h - 2, h - 1}) {
            if (first < 0 || first >= h)
                continue;
            const std::string what = std::string(f.name) + ", rows from " + std::to_string(first);
            ExpectRowsOf(bmp, Read(path, first, h, true), first, h, grey, what + " to the end");
            ExpectRowsOf(bmp, Read(path, 0, first, false), 0, first, grey, what + ", the rows above");
            const int32_t end = std::min(h, first + 5);
            ExpectRowsOf(bmp, Read(path, first, end, true), first, end, grey, what + ", five rows");
        }
        // Some of the columns, at the picture's edges, beside them and in
        // the middle, at block edges and between them; the library decodes
        // fewer columns than the picture has where they lie well inside.
        const int32_t w = bmp.width;
        for (const auto& [from, to] : {std::pair{w / 3, 2 * w / 3},
                                       {0, 5},
                                       {w - 3, w},
                                       {16, 32},
                                       {17, 40},
                                       {w / 2, w / 2 + 1},
                                       {-20, 3},
                                       {w - 1, w + 50}}) {
            const std::string what =
                std::string(f.name) + ", columns " + std::to_string(from) + " to " + std::to_string(to);
            for (int32_t first : {0, 16, h / 2}) {
                if (first >= h)
                    continue;
                const TReadRows read = Read(path, first, h, true, from, to);
                ExpectRowsOf(bmp, read, first, h, grey, what, from, to);
                if (from == w / 3 && w >= 96)  // a block of 16 left out at least
                    EXPECT_GT(read.firstColumn, 0) << what;
                ExpectRowsOf(bmp, Read(path, 0, first, false, from, to), 0, first, grey, what + ", above",
                             from, to);
            }
        }
    }
}

TEST_F(JpegRowReaderTest, AFileOfSeveralReadAheadPiecesGivesTheSameRows)
{
    // The reader reads the file in pieces of 256 KB: this one takes two.
    const TBytes jpeg = MakeJpeg({.width = 900, .height = 700, .quality = 98});
    ASSERT_GT(jpeg.size(), size_t(256) * 1024);
    const TBmpImage bmp = DecoderPicture(jpeg);
    const std::string path = Write(jpeg);
    ExpectRowsOf(bmp, Read(path, 0, 700, true), 0, 700, false, "whole");
    ExpectRowsOf(bmp, Read(path, 0, 525, false), 0, 525, false, "upper part");
    ExpectRowsOf(bmp, Read(path, 525, 700, true), 525, 700, false, "lower part");
}

TEST_F(JpegRowReaderTest, GivesUpExactlyWhereTheDecoderHasSomethingToSay)
{
    const TBytes good = MakeJpeg({.width = 120, .height = 96, .quality = 85});
    TBytes trailing = good;
    trailing.insert(trailing.end() - 2, {0x12, 0x34, 0x56});  // bytes before the end-of-image marker
    TBytes badMarker = good;
    badMarker[badMarker.size() * 3 / 4] = 0xFF;
    badMarker[badMarker.size() * 3 / 4 + 1] = 0xD3;  // a restart marker where none belongs
    TBytes flipped = good;
    for (size_t i = good.size() / 2; i < good.size() / 2 + 40; ++i)
        flipped[i] ^= 0x5A;
    const TBytes restart = MakeJpeg({.width = 120, .height = 96, .restartInterval = 2});
    TBytes restartCut = restart;
    restartCut.erase(restartCut.begin() + long(restartCut.size() / 2),
                     restartCut.begin() + long(restartCut.size() / 2) + 100);
    const struct {
        const char* name;
        TBytes bytes;
        bool damaged;
    } files[] = {
        {"good", good, false},
        {"cut at the end", CutOff(good, good.size() - 2), true},
        {"cut in the middle", CutOff(good, good.size() / 2), true},
        {"cut near the start of the data", CutOff(good, good.size() / 8), true},
        {"bytes before the end marker", trailing, true},
        {"a stray marker", badMarker, true},
        {"flipped bits", flipped, true},
        {"restart intervals, a piece missing", restartCut, true},
        {"progressive, cut", CutOff(MakeJpeg({.width = 64, .height = 48, .progressive = true}), 700), true},
    };
    for (const auto& f : files) {
        TIJGJpeg decoder;
        decoder.SetDither(dithNone);
        TDecodeRun run(decoder);
        run.Decode(f.bytes);
        const bool decoderSpoke = !run.errors.empty();
        EXPECT_EQ(decoderSpoke, f.damaged) << f.name;  // the fixture is what it says
        const std::string path = Write(f.bytes);
        // The parts a frame reads: the top rows, the bottom rows, the middle;
        // the rest of the file is read (passed over) all the same.
        for (const auto& [first, end] : {std::pair{0, 96}, {0, 3}, {90, 96}, {40, 50}, {96, 96}}) {
            const std::string what =
                std::string(f.name) + ", rows " + std::to_string(first) + " to " + std::to_string(end);
            bool gaveUp = false;
            try {
                Read(path, first, end, true);
            } catch (const EJpegRowsUnavailable&) {
                gaveUp = true;
            }
            EXPECT_EQ(gaveUp, decoderSpoke) << what << (run.errors.empty() ? "" : ": " + run.errors[0]);
        }
    }
}

TEST_F(JpegRowReaderTest, RefusesWhatTheDecodersBmpWouldNotHoldAsPixels)
{
    const struct {
        const char* name;
        TBytes bytes;
    } refused[] = {
        {"CMYK", MakeJpeg({.width = 16, .height = 16, .color = TColorModel::Cmyk})},
        {"too large for a BMP", WithDimensions(MakeJpeg({.width = 16, .height = 16}), 65500, 65500)},
        {"no JPEG", TBytes{'B', 'M', 0, 0, 0, 0}},
        {"empty", TBytes{}},
        {"too many scans", WithScans(501)},
    };
    PixelLimit::Set(0);  // the BMP's own bound, not the limit that comes first
    for (const auto& f : refused) {
        const std::string path = Write(f.bytes);
        EXPECT_THROW(
            {
                TJpegRowReader reader(path, TJpegOutputSettings{});
                reader.ReadRows(0, reader.Height(), true, [](int32_t, const uint8_t*, int32_t) {});
            },
            EJpegRowsUnavailable)
            << f.name;
    }
    PixelLimit::Set(std::nullopt);
    // Reduced colours are no 24-bit rows.
    const std::string path = Write(MakeJpeg({.width = 16, .height = 16}));
    EXPECT_THROW(TJpegRowReader(path, TJpegOutputSettings{.color256 = true}), EJpegRowsUnavailable);
    EXPECT_THROW(TJpegRowReader(path, TJpegOutputSettings{.grayscale = true}), EJpegRowsUnavailable);
    // A file that is not there is the stream's error, as for the decoder.
    EXPECT_THROW(TJpegRowReader("/nonexistent/photo.jpg", TJpegOutputSettings{}), EFOpenError);
}

TEST_F(JpegRowReaderTest, WhatTheSinkRaisesComesOutAndTheReaderStaysSound)
{
    const std::string path = Write(MakeJpeg({.width = 64, .height = 48}));
    TJpegRowReader reader(path, TJpegOutputSettings{});
    struct TStop {};
    EXPECT_THROW(reader.ReadRows(0, 48, true,
                                 [](int32_t y, const uint8_t*, int32_t) {
                                     if (y == 20)
                                         throw TStop{};
                                 }),
                 TStop);
    // Once per reader.
    EXPECT_THROW(reader.ReadRows(0, 48, true, [](int32_t, const uint8_t*, int32_t) {}), EJpegRowsUnavailable);
}

// The progress goes as the library goes: a progressive file reports while
// its scans are read, before its first row (those scans are most of its
// decode), and every file reports through its rows, up to near the end.
TEST_F(JpegRowReaderTest, ReportsProgressAsTheLibraryGoes)
{
    struct TCase {
        const char* name;
        TJpegOptions options;
        int32_t total;  // a hundred steps per pass of the library
    };
    for (const TCase& c : {
             TCase{"baseline", {.width = 160, .height = 128}, 100},
             TCase{"progressive", {.width = 160, .height = 128, .progressive = true}, 200},
         }) {
        SCOPED_TRACE(c.name);
        TJpegRowReader reader(Write(MakeJpeg(c.options)), TJpegOutputSettings{});
        std::vector<int32_t> positions;
        size_t beforeFirstRow = SIZE_MAX;
        reader.SetProgress([&](int32_t position, int32_t total) {
            EXPECT_EQ(total, c.total);
            positions.push_back(position);
        });
        reader.ReadRows(0, INT32_MAX, true, [&](int32_t, const uint8_t*, int32_t) {
            beforeFirstRow = std::min(beforeFirstRow, positions.size());
        });
        ASSERT_FALSE(positions.empty());
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
        EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end())
            << "a report per step";
        EXPECT_GE(positions.back(), c.total * 9 / 10);
        if (c.total > 100) {
            ASSERT_LT(beforeFirstRow, positions.size());
            EXPECT_GE(beforeFirstRow, 5u) << "reports while the scans are read";
            EXPECT_GT(positions[beforeFirstRow - 1], 50);
        }
    }
    // What the report raises ends the read.
    TJpegRowReader reader(Write(MakeJpeg({.width = 64, .height = 48, .progressive = true})),
                          TJpegOutputSettings{});
    struct TStop {};
    reader.SetProgress([](int32_t position, int32_t) {
        if (position > 10)
            throw TStop{};
    });
    bool rows = false;
    EXPECT_THROW(reader.ReadRows(0, 48, true, [&](int32_t, const uint8_t*, int32_t) { rows = true; }), TStop);
    EXPECT_FALSE(rows);
}
