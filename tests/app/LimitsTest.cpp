// Pictures past the pixel limit and files crafted to be small but costly,
// in the window's way (the load command, whose errors the window shows in
// its boxes) and the command line's (the rows of a JPEG, or the whole
// picture); the bound on a JPEG's scans; the command line's answer from
// the rows without a second decode; the limit's option and variable.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BmpFixtures.h"
#include "CraftedFixtures.h"
#include "JpegFixtures.h"
#include "ProgramRun.h"
#include "cli/ExportBatch.h"
#include "app/LoadCommand.h"
#include "engine/internal/DecodeBounds.h"
#include "engine/IJGJpeg.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "engine/MemoryGuard.h"
#include "engine/PixelLimit.h"

namespace {

using TBytes = std::vector<uint8_t>;
constexpr uint64_t GB = uint64_t(1) << 30;
constexpr uint64_t MB = uint64_t(1) << 20;

std::string TooLarge(uint64_t width, uint64_t height, uint64_t limit)
{
    return TApplication::ReportText(EPictureTooLarge(width, height, limit).Message());
}

std::string TooManyScans(int scans)
{
    return "JPEG image has more than " + std::to_string(scans) + " scans";
}

// How often the command line took the way through the whole picture.
int g_wholeWays = 0;
std::optional<std::string> CountedWholeWay(const TPageJob& job, const TExportSettings& settings,
                                           std::vector<std::string>* warnings)
{
    ++g_wholeWays;
    return ConvertWholePicture(job, settings, warnings);
}

class LimitsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        PixelLimit::Set(std::nullopt);
        MemoryGuard::SetAvailableOverride(std::nullopt);
    }

    std::string Write(const std::string& name, const TBytes& bytes)
    {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        JpegFixtures::WriteFile(path, bytes);
        return path;
    }

    // The window's boxes for a load: the decoder's messages, then the
    // error's report. Empty when the picture loaded; a failed load keeps
    // the picture it had.
    std::vector<std::string> WindowLoad(const std::string& path)
    {
        TPicture picture;
        auto old = std::make_unique<TBitmap>();
        old->SetSize(4, 3, clWhite);
        picture.SetGraphic(std::move(old));
        const TGraphic* before = picture.Graphic();
        TIJGJpeg decoder;
        decoder.SetOutputSettings(WindowOutputSettings());
        std::vector<std::string> boxes;
        TLoadPorts ports;
        ports.ShowMessage = [&boxes](const std::string& text) { boxes.push_back(text); };
        TLoadCommand load(picture, decoder, std::move(ports));
        load.BindDecoderEvents();
        bool loaded = false;
        try {
            loaded = load.Load(path);
        } catch (...) {
            boxes.push_back(TApplication::ReportText(TApplication::MessageOf(std::current_exception())));
        }
        EXPECT_EQ(loaded, boxes.empty()) << path;
        if (!loaded)
            EXPECT_EQ(picture.Graphic(), before) << path;
        return boxes;
    }

    // The command line's failure line for one picture, or nothing when its
    // page was written; counts the whole picture's way.
    std::optional<std::string> CommandLine(const std::string& path)
    {
        const QString page = dir.filePath(QStringLiteral("page.html"));
        QFile::remove(page);
        TExportSettings settings;
        const std::optional<std::string> failure =
            ConvertPicture({QString::fromStdString(path), page}, settings, nullptr,
                           {TRowSplit::None, true, CountedWholeWay});
        EXPECT_EQ(QFile::exists(page), !failure) << path;
        return failure;
    }

    QTemporaryDir dir;
};

TEST_F(LimitsTest, CraftedFilesAreRefusedByTheirDeclaredSizeBeforeAnythingOfItIsDone)
{
    // As much memory as any of them claims: only the limit stands between
    // these files and gigabytes.
    MemoryGuard::SetAvailableOverride(uint64_t(1) << 50);
    const uint64_t limit = PixelLimit::kDefault;
    const struct {
        const char* name;
        std::function<TBytes()> bytes;
        uint64_t width, height;
    } cases[] = {
        {"bitonal.png", [] { return crafted::BlankPng(20000, 20000); }, 20000, 20000},
        {"bitonal32k.png", [] { return crafted::BlankPng(32768, 32768); }, 32768, 32768},
        {"bitonal.tiff", [] { return crafted::BlankTiff(65535, 65535); }, 65535, 65535},
        // The first frame is 1 x 1; the picture is the logical screen.
        {"screen.gif", [] { return crafted::GifScreen(16000, 16000); }, 16000, 16000},
        {"scans500.jpg", [] { return crafted::ProgressiveJpeg(22600, 22600, 500); }, 22600, 22600},
        {"scans501.jpg", [] { return crafted::ProgressiveJpeg(22600, 22600, 501); }, 22600, 22600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TBytes bytes = c.bytes();
        EXPECT_LT(bytes.size(), 2u << 20);
        const std::string path = Write(c.name, bytes);
        const std::string expected = TooLarge(c.width, c.height, limit);
        EXPECT_EQ(WindowLoad(path), std::vector<std::string>{expected});
        g_wholeWays = 0;
        EXPECT_EQ(CommandLine(path), expected);
        // A JPEG is answered from its header on the rows' way.
        const bool jpeg = std::string(c.name).ends_with(".jpg");
        EXPECT_EQ(g_wholeWays, jpeg ? 0 : 1);
    }

    // In a container of 256 MB, a 10000 x 10000 PNG (within the limit)
    // finds no memory: a message, not a kill. One past the limit as well is
    // told the limit, the same message wherever it is opened.
    MemoryGuard::SetAvailableOverride(256 * MB);
    const std::string png = Write("container.png", crafted::BlankPng(10000, 10000));
    EXPECT_EQ(WindowLoad(png), std::vector<std::string>{std::string(Messages::OutOfMemory) + "."});
    const std::string both = Write("both.png", crafted::BlankPng(20000, 20000));
    EXPECT_EQ(WindowLoad(both), std::vector<std::string>{TooLarge(20000, 20000, limit)});

    // A 16-bit PNG needs its 8-bit picture only (its rows are brought to 8
    // bits as they are read): 6000 x 6000 loads where 200 MB are free. Its
    // TIFF twin, which Qt reads at 64 bits a pixel before our copy, is
    // refused before it is read.
    MemoryGuard::SetAvailableOverride(200 * MB);
    EXPECT_EQ(WindowLoad(Write("sixteen.png", crafted::BlankPng16(6000, 6000))), std::vector<std::string>{});
    EXPECT_EQ(WindowLoad(Write("sixteen.tiff", crafted::BlankTiff16(6000, 6000))),
              std::vector<std::string>{std::string(Messages::OutOfMemory) + "."});
}

TEST_F(LimitsTest, EveryKindLoadsAtTheLimitAndIsRefusedOnePixelAbove)
{
    const struct {
        const char* name;
        TBytes bytes;
        uint64_t width, height;
    } cases[] = {
        {"blank.png", crafted::BlankPng(300, 200), 300, 200},
        {"blank.tiff", crafted::BlankTiff(300, 200), 300, 200},
        {"screen.gif", crafted::GifScreen(300, 200), 300, 200},
        {"progressive.jpg", crafted::ProgressiveJpeg(300, 200, 10), 300, 200},
        {"photo.jpg", JpegFixtures::MakeJpeg({.width = 120, .height = 90}), 120, 90},
        {"logo.bmp", bmpfix::DecoderBmp(21, 13, 24), 21, 13},
        {"grey.bmp", bmpfix::DecoderBmp(21, 13, 8), 21, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        const uint64_t pixels = c.width * c.height;
        PixelLimit::Set(pixels);
        EXPECT_EQ(WindowLoad(path), std::vector<std::string>{});
        EXPECT_EQ(CommandLine(path), std::nullopt);
        PixelLimit::Set(pixels - 1);
        const std::string expected = TooLarge(c.width, c.height, pixels - 1);
        EXPECT_EQ(WindowLoad(path), std::vector<std::string>{expected});
        EXPECT_EQ(CommandLine(path), expected);
        PixelLimit::Set(0);  // no limit
        EXPECT_EQ(WindowLoad(path), std::vector<std::string>{});
    }
}

TEST_F(LimitsTest, AProgressiveJpegsScansAreBoundedByItsPixels)
{
    // 64 x 64 pixels: 64 scans' work of a picture at the limit is
    // 64 x limit / 4096 scans of this one, and never more than 500.
    const struct {
        uint64_t limit;
        int scans;
        std::optional<int> allowed;  // the bound that refuses it
    } cases[] = {
        {4096, 64, std::nullopt},
        {4096, 65, 64},
        {8192, 128, std::nullopt},
        {8192, 129, 128},
        {0, 500, std::nullopt},
        {0, 501, 500},
        {PixelLimit::kDefault, 500, std::nullopt},
        {PixelLimit::kDefault, 501, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + " pixels, " + std::to_string(c.scans) + " scans");
        PixelLimit::Set(c.limit);
        const std::string path = Write("scans.jpg", crafted::ProgressiveJpeg(64, 64, c.scans));
        const std::vector<std::string> boxes =
            c.allowed ? std::vector<std::string>{TooManyScans(*c.allowed)} : std::vector<std::string>{};
        EXPECT_EQ(WindowLoad(path), boxes);
        g_wholeWays = 0;
        EXPECT_EQ(CommandLine(path), c.allowed ? std::optional(TooManyScans(*c.allowed)) : std::nullopt);
        EXPECT_EQ(g_wholeWays, 0);
    }
    // A photograph at the default limit keeps 64 scans; a 24-megapixel one 357.
    EXPECT_EQ(JpegScansAllowed(PixelLimit::kDefault, PixelLimit::kDefault), 64);
    EXPECT_EQ(JpegScansAllowed(6000 * 4000, PixelLimit::kDefault), 357);
}

TEST_F(LimitsTest, TheCommandLineAnswersFromTheRowsWhatTheWholePictureWouldSay)
{
    const TBytes photo = JpegFixtures::MakeJpeg({.width = 120, .height = 90, .quality = 85});
    const struct {
        const char* name;
        TBytes bytes;
        uint64_t limit;
        int wholeWays;  // 0: answered from the rows
    } cases[] = {
        {"text.jpg", TBytes{'h', 'e', 'l', 'l', 'o'}, PixelLimit::kDefault, 0},
        {"empty.jpg", TBytes{}, PixelLimit::kDefault, 0},
        {"scans.jpg", crafted::ProgressiveJpeg(64, 64, 501), PixelLimit::kDefault, 0},
        {"large.jpg", photo, 1000, 0},
        // A warning the decoder reads past: only the whole way says what follows.
        {"cut.jpg", JpegFixtures::CutOff(photo, photo.size() / 2), PixelLimit::kDefault, 1},
        // Output the rows cannot give: the whole way decides.
        {"cmyk.jpg", JpegFixtures::MakeJpeg({.color = JpegFixtures::TColorModel::Cmyk}), PixelLimit::kDefault,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PixelLimit::Set(c.limit);
        const std::string path = Write(c.name, c.bytes);
        g_wholeWays = 0;
        const std::optional<std::string> failure = CommandLine(path);
        EXPECT_EQ(g_wholeWays, c.wholeWays);
        // Word for word what the whole picture's way, the window's load, says.
        const QString page = dir.filePath(QStringLiteral("whole.html"));
        EXPECT_EQ(failure,
                  ConvertWholePicture({QString::fromStdString(path), page}, TExportSettings{}, nullptr));
        EXPECT_TRUE(failure.has_value());
    }
}

TEST_F(LimitsTest, TheOptionAndTheVariableSetTheLimitOfACommandLineRun)
{
    Write("photo.jpg", JpegFixtures::MakeJpeg({.width = 120, .height = 90}));
    // Larger than the frame's default corner, so that no page draws a warning.
    Write("logo.bmp", bmpfix::DecoderBmp(90, 40, 24));
    const std::string hint = UsageHint;
    const auto notPixels = [](const std::string& what, const std::string& text) {
        return "korina export: " + what + ": not a whole number of pixels (0 for no limit): '" + text + "'";
    };
    const struct {
        QStringList arguments;
        const char* variable;  // nullptr: not set
        int status;
        std::vector<std::string> err;
    } cases[] = {
        {{"export", "photo.jpg"}, nullptr, 0, {}},
        {{"export", "--max-pixels", "10800", "photo.jpg", "logo.bmp"}, nullptr, 0, {}},
        {{"export", "--max-pixels", "10799", "photo.jpg", "logo.bmp"},
         nullptr,
         1,
         {"photo.jpg: " + TooLarge(120, 90, 10799)}},
        // The window library takes the run's limit for the pictures it reads.
        {{"export", "--max-pixels", "3599", "logo.bmp"}, nullptr, 1, {"logo.bmp: " + TooLarge(90, 40, 3599)}},
        {{"export", "photo.jpg"}, "100", 1, {"photo.jpg: " + TooLarge(120, 90, 100)}},
        {{"export", "--max-pixels", "0", "photo.jpg"}, "100", 0, {}},
        {{"export", "photo.jpg"}, "", 0, {}},
        {{"export", "--max-pixels", "0", "photo.jpg"}, "lots", 0, {}},
        {{"export", "photo.jpg"}, "lots", 2, {notPixels("KORINA_MAX_PIXELS", "lots"), hint}},
        {{"export", "photo.jpg"}, "-1", 2, {notPixels("KORINA_MAX_PIXELS", "-1"), hint}},
        {{"export", "--max-pixels", "lots", "photo.jpg"},
         nullptr,
         2,
         {notPixels("--max-pixels", "lots"), hint}},
        {{"export", "--max-pixels=-1", "photo.jpg"}, nullptr, 2, {notPixels("--max-pixels", "-1"), hint}},
        {{"export", "--max-pixels", "1e9", "photo.jpg"},
         nullptr,
         2,
         {notPixels("--max-pixels", "1e9"), hint}},
        {{"export", "--max-pixels", "", "photo.jpg"}, nullptr, 2, {notPixels("--max-pixels", ""), hint}},
    };
    for (const auto& c : cases) {
        const std::string command =
            c.arguments.join(' ').toStdString() + (c.variable ? std::string(" with ") + c.variable : "");
        QProcessEnvironment environment = WithoutDisplay();
        environment.remove(QString::fromLatin1(PixelLimit::kVariable));
        if (c.variable)
            environment.insert(QString::fromLatin1(PixelLimit::kVariable), QString::fromLatin1(c.variable));
        const TRun run = RunProgram(QStringLiteral(KORINA_EXECUTABLE), c.arguments, dir.path(), environment);
        EXPECT_EQ(run.status, c.status) << command << "\n" << run.err;
        std::string err;
        for (const std::string& line : c.err)
            err += line + "\n";
        EXPECT_EQ(run.err, err) << command;
    }
}

}  // namespace
