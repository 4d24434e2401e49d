// The command line's way through a JPEG's rows: the same page, byte for
// byte, and the same failure text as through the whole decoded picture
// (which the window's own pages are compared with in ExportCommandTest),
// for every orientation, frame and split between threads.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "ExifFixtures.h"
#include "JpegFixtures.h"
#include "app/GlyphInk.h"
#include "cli/ExportBatch.h"
#include "cli/StreamedCells.h"
#include "engine/PagePipeline.h"
#include "engine/MemoryGuard.h"

namespace {

using JpegFixtures::MakeJpeg;
using JpegFixtures::TBytes;
using JpegFixtures::TColorModel;

std::string ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

struct TOutcome {
    std::optional<std::string> failure;
    std::string page;
};

class StreamedCellsTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const TBytes& bytes)
    {
        const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
        JpegFixtures::WriteFile(path, bytes);
        return path;
    }

    TOutcome Convert(const std::string& picture, const TExportSettings& settings, TConvertWay way)
    {
        const QString page = dir_.filePath(QStringLiteral("page.html"));
        QFile::remove(page);
        TOutcome outcome;
        outcome.failure = ConvertPicture({QString::fromStdString(picture), page}, settings, nullptr, way);
        outcome.page = ReadWhole(page);
        return outcome;
    }

private:
    QTemporaryDir dir_;
};

TExportSettings Settings(int32_t n, int32_t x0, int32_t y0, int32_t k, bool whole = false,
                         const std::string& glyphSet = {}, bool cellBackground = false)
{
    TExportSettings s;
    s.glyphSet = glyphSet;
    s.cellBackground = cellBackground;
    s.n = n;
    s.x0 = x0;
    s.y0 = y0;
    s.k = k;
    s.whole = whole;
    return s;
}

// Tall enough that two threads split it.
const JpegFixtures::TJpegOptions kPhoto = {.width = 301, .height = 277, .quality = 88};

}  // namespace

TEST_F(StreamedCellsTest, PagesAreThoseOfTheWholePictureForEveryOrientationAndFrame)
{
    struct TFile {
        std::string name;
        TBytes bytes;
        bool streams;  // the short way takes it (else it hands over)
    };
    std::vector<TFile> files = {
        {"photo 4:2:0", MakeJpeg(kPhoto), true},
        {"4:2:2", MakeJpeg({.width = 290, .height = 300, .chroma422 = true}), true},
        {"4:4:4", MakeJpeg({.width = 280, .height = 260, .fullChroma = true}), true},
        {"grey", MakeJpeg({.width = 260, .height = 300, .color = TColorModel::Grey}), true},
        {"restart markers", MakeJpeg({.width = 300, .height = 270, .restartInterval = 5}), true},
        {"progressive", MakeJpeg({.width = 150, .height = 290, .progressive = true}), true},
        {"cut", JpegFixtures::CutOff(MakeJpeg(kPhoto), 9000), false},
        {"CMYK", MakeJpeg({.width = 40, .height = 30, .color = TColorModel::Cmyk}), false},
    };
    UseOutlineCoverage();  // the glyphs' ink maps
    for (uint16_t o = 1; o <= 8; ++o)
        files.push_back({"orientation " + std::to_string(o),
                         ExifFixtures::JpegWithApp1(ExifFixtures::ExifBlock({.orientation = o}), kPhoto),
                         true});

    const struct {
        const char* name;
        TExportSettings settings;
    } frames[] = {
        {"the start values", Settings(32, 48, 24, 1)},
        {"--whole -n 32", Settings(32, 0, 0, 1, true)},
        {"--whole -n 99", Settings(99, 0, 0, 1, true)},
        {"-n 99 --at 0,0", Settings(99, 0, 0, 1)},
        {"-k 3 inside", Settings(32, 10, 5, 3)},
        {"-k 3 half outside left and top", Settings(99, -40, -30, 3)},
        {"-k 2 half outside right and bottom", Settings(40, 250, 230, 2)},
        {"beside the picture", Settings(32, 1000, 1000, 1)},
        {"-k 60 past every edge", Settings(32, -700, -500, 60)},
        {"at the coordinates' end", Settings(32, INT32_MIN, INT32_MAX - 40, 1)},
        // The cells' blocks too: summed from the rows of an upright picture,
        // from the whole picture for a turned one.
        {"-k 3 inside, 罫線 and cell backgrounds", Settings(32, 10, 5, 3, false, "罫線", true)},
        {"-k 13 half outside, 図形", Settings(40, -200, 30, 13, false, "図形")},
    };
    for (const TFile& file : files) {
        const std::string path = Write("picture.jpg", file.bytes);
        for (const auto& frame : frames) {
            const std::string what = file.name + ", " + frame.name;
            const TOutcome whole = Convert(path, frame.settings, {TRowSplit::None, false});
            for (TRowSplit split : {TRowSplit::None, TRowSplit::Always}) {
                const TOutcome streamed = Convert(path, frame.settings, {split, true});
                EXPECT_EQ(streamed.failure, whole.failure) << what << ", split " << int(split);
                EXPECT_TRUE(streamed.page == whole.page) << what << ", split " << int(split);
            }
            EXPECT_EQ(whole.failure.has_value(), !file.streams) << what;
            // The pages above came the short way unless it had to hand over.
            const bool offCoordinates = frame.settings.x0 == INT32_MIN;
            const auto cells = StreamCells(
                path, TJpegOutputSettings{.dither = dithNone},
                [&](int32_t, int32_t) {
                    return TCellFrame{frame.settings.x0, frame.settings.y0, frame.settings.n,
                                      frame.settings.k};
                },
                TRowSplit::Always);
            if (!frame.settings.whole &&
                !(offCoordinates && file.name.find("orientation") != std::string::npos))
                EXPECT_EQ(cells.has_value(), file.streams) << what;
            // The blocks come the short way from an upright picture only.
            if (!frame.settings.glyphSet.empty()) {
                const bool turned =
                    file.name.find("orientation") != std::string::npos && file.name != "orientation 1";
                const auto blocks = StreamCells(
                    path, TJpegOutputSettings{.dither = dithNone},
                    [&](int32_t, int32_t) {
                        return TCellFrame{frame.settings.x0, frame.settings.y0, frame.settings.n,
                                          frame.settings.k};
                    },
                    TRowSplit::None, nullptr, PageBlockGrid(frame.settings));
                EXPECT_EQ(blocks.has_value(), file.streams && !turned) << what;
            }
        }
    }
}

// The rows' way checks the memory it needs itself, a few rows, not the
// whole decoded picture's that the window's decoder asks for: with room for
// the rows only, a photograph of one scan still gives its page (in a
// container of 128 MB a 24-megapixel JPEG did not), while one of several
// scans, which holds every coefficient, is refused as the window refuses it.
TEST_F(StreamedCellsTest, TheRowsWayNeedsRoomForItsRowsNotForTheWholePicture)
{
    const std::string baseline = Write("baseline.jpg", MakeJpeg({.width = 1200, .height = 900}));
    const std::string progressive =
        Write("progressive.jpg", MakeJpeg({.width = 1200, .height = 900, .progressive = true}));
    const TExportSettings settings = Settings(40, 500, 400, 3);
    const TOutcome roomy = Convert(baseline, settings, {TRowSplit::None, true});
    ASSERT_FALSE(roomy.failure) << *roomy.failure;
    const std::string outOfMemory = "メモリが不足しています.";

    struct TRoom {
        ~TRoom() { MemoryGuard::SetAvailableOverride(std::nullopt); }
    } room;
    MemoryGuard::SetAvailableOverride(2u << 20);  // less than the decoded picture's 3.2 MB
    EXPECT_EQ(Convert(baseline, settings, {TRowSplit::None, false}).failure, outOfMemory)
        << "the window's way";
    for (TRowSplit split : {TRowSplit::None, TRowSplit::Always}) {
        const TOutcome streamed = Convert(baseline, settings, {split, true});
        EXPECT_FALSE(streamed.failure) << *streamed.failure;
        EXPECT_TRUE(streamed.page == roomy.page) << "split " << int(split);
        EXPECT_EQ(Convert(progressive, settings, {split, true}).failure, outOfMemory)
            << "split " << int(split);
    }
    // Without room for a few rows either, the answer is the window's.
    MemoryGuard::SetAvailableOverride(64u << 10);
    EXPECT_EQ(Convert(baseline, settings, {TRowSplit::None, true}).failure, outOfMemory);
}
