// `korina export` run as a child process with no display at all: exit
// status and output for a table of command lines, pages byte for byte as
// the window saves them, and damaged files among good ones.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BmpFixtures.h"
#include "ExifFixtures.h"
#include "JpegFixtures.h"
#include "PictureFixtures.h"
#include "ProgramRun.h"
#include "WindowTest.h"
#include "cli/CommandLine.h"
#include "app/MainWindow.h"
#include "export/PageText.h"
#include "engine/SizeLimit.h"
#include "engine/TextArtPage.h"
#include "platform/ComboBox.h"
#include "platform/Application.h"
#include "engine/Exceptions.h"
#include "platform/Image.h"
#include "platform/Shape.h"
#include "platform/SpinEdit.h"
#include "platform/QtColor.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using JpegFixtures::TBytes;

const TBytes& Photo()
{
    static const TBytes jpeg = JpegFixtures::MakeJpeg({.width = 120, .height = 90, .quality = 85});
    return jpeg;
}

const TBytes& Logo()
{
    static const TBytes bmp = bmpfix::DecoderBmp(21, 13, 24);
    return bmp;
}

// The program as a script would start it on a machine without a display.
TRun RunKorina(const QStringList& arguments, const QString& folder)
{
    return RunProgram(QStringLiteral(KORINA_EXECUTABLE), arguments, folder, WithoutDisplay());
}

std::string ReadWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start) + " (no line end)");
    std::sort(lines.begin(), lines.end());
    return lines;
}

class ExportCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Write("photo.jpg", Photo());
        Write("logo.bmp", Logo());
        Write("cut.jpg", JpegFixtures::CutOff(Photo(), Photo().size() / 2));
        Write("empty.jpg", {});
        Write("empty.bmp", {});
        Write("app.ico", bmpfix::IconFile());
        Write("notes.txt", {'h', 'i'});
        QDir(dir.path()).mkdir(QStringLiteral("folder.jpg"));
        // Names that say another kind than the bytes, or none.
        const QImage pattern = picfix::Pattern(64, 40);
        QDir(dir.path()).mkdir(QStringLiteral("uploads.jpg.d"));
        Write("uploads.jpg.d/logo.png", picfix::Encode(pattern, "png"));
        Write("uploads.jpg.d/notes.txt", {'h', 'i'});
        Write("quad-tile.jpg.tiff", picfix::Encode(pattern, "tiff"));
        Write("photo.dat", Photo());
        Write("garbage.dat", {'G', 'I', 'F', '8'});
        Write("-pic.jpg", Photo());
    }
    void Write(const char* name, const TBytes& bytes)
    {
        JpegFixtures::WriteFile(dir.filePath(QString::fromUtf8(name)).toStdString(), bytes);
    }
    bool Exists(const char* name) { return QFile::exists(dir.filePath(QString::fromUtf8(name))); }

    QTemporaryDir dir;
};

TEST_F(ExportCommandTest, CommandLinesGiveTheirStatusAndOutput)
{
    const std::string hint = UsageHint;
    const std::string cannotOpen = "ﾌｧｲﾙ %s は開けません.";
    // The logo is smaller than the frame's default corner, 48,24.
    const std::string logoOutside =
        "logo.bmp: the frame 48,24 of 32 × 32 cells of 1 pixel lies outside the 21 × 13 picture; every cell "
        "is "
        "black";
    const struct {
        QStringList arguments;
        int status;
        std::string out;                 // a part of standard output
        std::vector<std::string> err;    // standard error, line by line, sorted
        std::vector<const char*> pages;  // written
    } cases[] = {
        {{"export", "--help"}, 0, "Usage: korina export [options] PICTURE...\n", {}, {}},
        {{"--help"}, 0, "  -n, --cells <N>", {}, {}},
        {{"--version"}, 0, "korina 1.0\n", {}, {}},
        {{"export", "photo.jpg"}, 0, "", {}, {"photo.html"}},
        {{"export", "-q", "-j", "2", "photo.jpg", "logo.bmp"},
         0,
         "",
         {logoOutside},
         {"photo.html", "logo.html"}},
        // The parser's errors are CommandLineTest's table; this one shows
        // them reaching standard error with the hint and status 2, and no
        // page written.
        {{"export", "-n", "31", "photo.jpg"},
         2,
         "",
         {"korina export: --cells: not a whole number from 32 to 99: '31'", hint},
         {}},
        // A page planned twice, found after the parse, takes the same way.
        {{"export", "photo.jpg", "photo.bmp"},
         2,
         "",
         {"korina export: 'photo.jpg' and 'photo.bmp' would both write 'photo.html'", hint},
         {}},
        {{"export", "missing.jpg"}, 1, "", {"missing.jpg: " + FormatMessage(cannotOpen, "missing.jpg")}, {}},
        {{"export", "folder.jpg"}, 1, "", {"folder.jpg: " + FormatMessage(cannotOpen, "folder.jpg")}, {}},
        {{"export", "empty.jpg"}, 1, "", {"empty.jpg: Empty input file"}, {}},
        // An empty file is a damaged picture, not a 0 × 0 one with a page.
        {{"export", "empty.bmp"}, 1, "", {"empty.bmp: ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞは有効ではありません."}, {}},
        {{"export", "notes.txt"}, 1, "", {"notes.txt: 拡張子 .txt の画像形式は処理できません."}, {}},
        {{"export", "app.ico"},
         1,
         "",
         {"app.ico: " + TApplication::ReportText(EInvalidGraphicOperation::NoBitmap().Message())},
         {}},
        // A damaged file among good ones: its one line, and the other pages.
        {{"export", "-j", "2", "-o", "pages", "cut.jpg", "photo.jpg", "missing.jpg", "logo.bmp"},
         1,
         "",
         {"cut.jpg: Premature end of JPEG file / Bogus virtual array access",
          "missing.jpg: " + FormatMessage(cannotOpen, "missing.jpg"), logoOutside},
         {"pages/photo.html", "pages/logo.html"}},
        // The bytes pick the decoder, not the name.
        {{"export", "uploads.jpg.d/logo.png"}, 0, "", {}, {"uploads.jpg.d/logo.html"}},
        {{"export", "quad-tile.jpg.tiff"}, 0, "", {}, {"quad-tile.jpg.html"}},
        {{"export", "photo.dat"}, 0, "", {}, {"photo.html"}},
        {{"export", "garbage.dat"}, 1, "", {"garbage.dat: 拡張子 .dat の画像形式は処理できません."}, {}},
        {{"export", "uploads.jpg.d/notes.txt"},
         1,
         "",
         {"uploads.jpg.d/notes.txt: 拡張子 .txt の画像形式は処理できません."},
         {}},
        // A frame wholly outside the picture: a warning beside the black page,
        // or with --strict a failure and no page.
        {{"export", "-k", "4", "--at", "-128,0", "photo.jpg"},
         0,
         "",
         {"photo.jpg: the frame -128,0 of 32 × 32 cells of 4 × 4 pixels lies outside the 120 × 90 picture; "
          "every cell is black"},
         {"photo.html"}},
        {{"export", "--strict", "--at", "120,0", "photo.jpg"},
         1,
         "",
         {"photo.jpg: the frame 120,0 of 32 × 32 cells of 1 pixel lies outside the 120 × 90 picture; every "
          "cell "
          "is black"},
         {}},
        {{"export", "--strict", "logo.bmp"}, 1, "", {logoOutside}, {}},
        // 見た目の色 with a glyph code page 932 lacks: its ink is unknown, no page.
        {{"export", "--look-alike", "--glyph", "€", "--whole", "-n", "40", "photo.jpg"},
         1,
         "",
         {"photo.jpg: 見た目の色: 「€」(U+20AC) は字形の濃さが分からないため使えません (使える文字: "
          "コードページ "
          "932 の文字)."},
         {}},
        {{"export", "--strict", "--at", "-31,-31", "logo.bmp"}, 0, "", {}, {"logo.html"}},
        // The window's mistakes (CommandLineTest's table too): refused before
        // any window opens (there is no display here), in one line of their
        // own. A name that begins with "-" follows "--".
        {{"-n", "40", "photo.jpg"},
         2,
         "",
         {"korina: The window takes no options; the export's follow 'export'. Try 'korina --help' for more "
          "information."},
         {}},
        {{"export", "--", "-pic.jpg"}, 0, "", {}, {"-pic.html"}},
        {{"export", "-o", "photo.jpg/page.html", "logo.bmp"},
         1,
         "",
         {"logo.bmp: " + FormatMessage(std::string(Messages::FCreateError) + ".", "photo.jpg/page.html")},
         {}},
    };
    for (const auto& c : cases) {
        const std::string command = c.arguments.join(' ').toStdString();
        const TRun run = RunKorina(c.arguments, dir.path());
        EXPECT_EQ(run.status, c.status) << command << "\n" << run.err;
        if (c.out.empty())
            EXPECT_EQ(run.out, "") << command;
        else
            EXPECT_NE(run.out.find(c.out), std::string::npos) << command << "\n" << run.out;
        std::vector<std::string> err = c.err;
        std::sort(err.begin(), err.end());
        EXPECT_EQ(Lines(run.err), err) << command;
        for (const char* page : c.pages) {
            EXPECT_TRUE(Exists(page)) << command << ": " << page;
            QFile::remove(dir.filePath(QString::fromUtf8(page)));
        }
        for (const char* never : {"cut.html", "missing.html", "empty.html", "notes.html", "app.html",
                                  "folder.html", "pages/cut.html", "pages/missing.html", "photo.html",
                                  "logo.html", "garbage.html", "uploads.jpg.d/notes.html"})
            EXPECT_FALSE(Exists(never)) << command << ": " << never;
    }
}

// --max-bytes: a page that fits is written as without it; a limit below the
// page of one run fails each picture (status 1, no page) and the batch goes
// on; --verbose reports each page's size and colour difference.
TEST_F(ExportCommandTest, ASizeLimitFitsEachPageOrFailsItsPicture)
{
    const auto page = [this](const char* name) { return ReadWhole(dir.filePath(QString::fromUtf8(name))); };
    ASSERT_EQ(RunKorina({"export", "-q", "photo.jpg"}, dir.path()).status, 0);
    const std::string exact = page("photo.html");
    // The page of one run: the same page with a single colour.
    const int64_t smallest = PageByteCount(
        BuildTextArtPage([](int32_t, int32_t) { return clBlack; }, 0, 0, 32, "\x81\x9C", "", clWhite));
    const auto bytes = [](int64_t n) { return ByteCountText(n); };

    TRun run =
        RunKorina({"export", "-q", "--max-bytes", QString::number(exact.size()), "photo.jpg"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(page("photo.html"), exact);
    EXPECT_EQ(run.err, "");

    run = RunKorina({"export", "-q", "--verbose", "--max-bytes", QString::number(exact.size() / 2), "-o",
                     "pages", "photo.jpg", "logo.bmp"},
                    dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string limited = page("pages/photo.html");
    EXPECT_LE(limited.size(), exact.size() / 2);
    EXPECT_GT(limited.size(), exact.size() / 3);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[0].rfind("logo.bmp: the frame 48,24", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" / " + bytes(smallest) + " (平均色差 0.0, 最大 0.0)"), std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1].rfind("photo.jpg: " + bytes(int64_t(limited.size())) + " (平均色差 ", 0), 0u)
        << lines[1];

    QDir(dir.filePath("pages")).removeRecursively();
    run = RunKorina({"export", "-q", "--max-bytes", QString::number(smallest - 1), "-o", "pages", "photo.jpg",
                     "logo.bmp", "missing.jpg"},
                    dir.path());
    EXPECT_EQ(run.status, 1);
    const std::string failure = TApplication::ReportText(SizeLimitMessage(smallest - 1, smallest));
    std::vector<std::string> expected = {
        "logo.bmp: " + failure, "photo.jpg: " + failure,
        "missing.jpg: " + FormatMessage("ﾌｧｲﾙ %s は開けません.", "missing.jpg")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Lines(run.err), expected);
    EXPECT_FALSE(Exists("pages/photo.html"));
    EXPECT_FALSE(Exists("pages/logo.html"));
}

TEST_F(ExportCommandTest, LibraryMessagesFollowAFailuresLineOnlyWhenAskedFor)
{
    // libtiff refuses a 12-bit TIFF in a message of its own, on standard
    // error unless told otherwise; libpng reports damaged data through Qt.
    Write("twelve.tif", picfix::Tiff(5, 3, {.bitsPerSample = 12}));
    Write("damaged.png", picfix::Damaged(picfix::Encode(picfix::Pattern(40, 30), "png")));
    const struct {
        const char* picture;
        std::string line;
        std::string library;
    } cases[] = {
        {"twelve.tif", "twelve.tif: このＴＩＦＦ形式 (12 ビット/サンプル) には対応していません.",
         "libtiff error: "},
        {"damaged.png", "damaged.png: ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞは有効ではありません.", "libpng error: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const TRun quiet = RunKorina({"export", "-j", "2", c.picture, "photo.jpg"}, dir.path());
        EXPECT_EQ(quiet.status, 1);
        EXPECT_EQ(quiet.err, c.line + "\n");

        const TRun verbose = RunKorina({"export", "--verbose", c.picture}, dir.path());
        EXPECT_EQ(verbose.status, 1);
        const std::string prefix = std::string(c.picture) + ": ";
        ASSERT_EQ(verbose.err.rfind(c.line + "\n", 0), 0u) << verbose.err;
        bool named = false;
        for (size_t at = c.line.size() + 1, end; (end = verbose.err.find('\n', at)) != std::string::npos;
             at = end + 1) {
            const std::string line = verbose.err.substr(at, end - at);
            EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
            named = named || line.find(c.library) != std::string::npos;
        }
        EXPECT_TRUE(named) << verbose.err;
    }
}

TEST_F(ExportCommandTest, AFailedPictureLeavesItsOldPageAsItWas)
{
    const QString page = dir.filePath(QStringLiteral("cut.html"));
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the page of last week");
    }
    const TRun run = RunKorina({"export", "cut.jpg"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadWhole(page), "the page of last week");
    EXPECT_EQ(QDir(dir.path()).entryList({"*.html*", ".*.html*"}, QDir::Files | QDir::Hidden),
              QStringList{"cut.html"});  // no temporary left behind
}

// Cells of K x K pixels, and the frame over the whole picture: each cell the
// linear-light average of its block, so a block of black and white pixels
// is #BCBCBC and one of a single colour keeps it.
TEST_F(ExportCommandTest, CellsOfSeveralPixelsAreTheirBlocksAverage)
{
    // Red on the left 18 columns, single-pixel black and white squares on
    // the rest: 100 x 64.
    const auto pixel = [](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= 100 || y >= 64)
            return TColor::Invalid();
        if (x < 18)
            return TColor::FromRgb(255, 0, 0);
        return (x + y) % 2 ? TColor::FromRgb(255, 255, 255) : TColor::FromRgb(0, 0, 0);
    };
    QImage picture(100, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 100; ++x)
            picture.setPixelColor(x, y, ToQColor(pixel(x, y)));
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("checks.bmp")), "BMP"));

    const TColor grey = TColor::FromRgb(0xBC, 0xBC, 0xBC);
    const TColor red = TColor::FromRgb(255, 0, 0);
    const struct {
        QStringList options;
        QPoint origin;  // of the expected page
        TReadPixel expected;
    } cases[] = {
        {{"-k", "1", "--at", "18,0"}, {18, 0}, pixel},
        {{"-k", "2", "--at", "18,0"}, {18, 0}, [&](int32_t, int32_t) { return grey; }},
        {{"-k", "2", "--at", "0,0"}, {0, 0}, [&](int32_t x, int32_t) { return x < 9 ? red : grey; }},
        // The first column of cells half red, half squares: mixed in linear
        // light; past the picture's right and bottom edges black.
        {{"-k", "4", "--at", "16,0"},
         {16, 0},
         [&](int32_t x, int32_t y) {
             if (x - 16 >= 21 || y >= 16)
                 return TColor::FromRgb(0, 0, 0);
             return x == 16 ? TColor::FromRgb(0xE1, 0x89, 0x89) : grey;
         }},
        // The largest centred square: K 2 from (18, 0); --at and -k give way.
        {{"--whole"}, {18, 0}, [&](int32_t, int32_t) { return grey; }},
        {{"--whole", "--at", "0,0", "-k", "5"}, {18, 0}, [&](int32_t, int32_t) { return grey; }},
    };
    for (const auto& c : cases) {
        const std::string command = c.options.join(' ').toStdString();
        const TRun run =
            RunKorina(QStringList{"export", "-n", "32"} + c.options + QStringList{"checks.bmp"}, dir.path());
        ASSERT_EQ(run.status, 0) << command << "\n" << run.err;
        const TTextArtPage expected =
            BuildTextArtPage(c.expected, c.origin.x(), c.origin.y(), 32, "\x81\x9C", "", clWhite);
        std::string bytes = expected.Header;
        for (const std::string& line : expected.Lines)
            bytes += line;
        bytes += expected.Footer;
        EXPECT_TRUE(ReadWhole(dir.filePath(QStringLiteral("checks.html"))) == bytes) << command;
    }
}

// A picture smaller than the frame: --whole gives one pixel a cell from the
// centred origin, the same page as that origin given with --at, whichever
// form the bitmap keeps (24-bit rows, or 32-bit pixels for a palette BMP).
TEST_F(ExportCommandTest, WholeOverASmallPictureIsThePlainPageFromTheCentredOrigin)
{
    Write("palette.bmp", bmpfix::DecoderBmp(21, 13, 8));
    for (const char* picture : {"logo.bmp", "palette.bmp"}) {
        const QString page = dir.filePath(QFileInfo(QString::fromUtf8(picture)).baseName() + ".html");
        // K = 1, origin (floor((21 - 32) / 2), floor((13 - 32) / 2)).
        ASSERT_EQ(RunKorina({"export", "--at", "-6,-10", picture}, dir.path()).status, 0);
        const std::string plain = ReadWhole(page);
        ASSERT_EQ(RunKorina({"export", "--whole", picture}, dir.path()).status, 0);
        EXPECT_TRUE(ReadWhole(page) == plain) << picture;
        EXPECT_NE(plain.find("#000000"), std::string::npos);  // the frame reaches past the picture
    }
}

// The decoder's picture, kept as the BMP it wrote (bottom row first), and the
// same pixels from djpeg's BMP read as a file: the same pages at every cell
// size, so the averages read the rows the right way up.
TEST_F(ExportCommandTest, AJpegAndItsDecodedBmpGiveTheSamePages)
{
    if (!JpegFixtures::HaveDjpeg())
        GTEST_SKIP() << "djpeg not found";
    Write("decoded.bmp", JpegFixtures::Djpeg(Photo()));
    for (const QStringList& options :
         {QStringList{"-k", "1", "--at", "3,5"}, QStringList{"-k", "2", "--at", "0,0"},
          QStringList{"-k", "3", "--at", "-4,7"}, QStringList{"--whole"}}) {
        const std::string command = options.join(' ').toStdString();
        ASSERT_EQ(RunKorina(QStringList{"export", "-o", "pages"} + options +
                                QStringList{"photo.jpg", "decoded.bmp"},
                            dir.path())
                      .status,
                  0)
            << command;
        const std::string fromJpeg = ReadWhole(dir.filePath(QStringLiteral("pages/photo.html")));
        ASSERT_FALSE(fromJpeg.empty());
        EXPECT_TRUE(fromJpeg == ReadWhole(dir.filePath(QStringLiteral("pages/decoded.html")))) << command;
    }
}

TEST_F(ExportCommandTest, SixteenBitRgbWithATransparentColourGivesItsOwnPageAloneOrInABatch)
{
    // Every sample a multiple of 257, so that its 8-bit twin with opacity
    // holds the same pixels; every seventh pixel has the transparent colour.
    const int width = 40, height = 32;
    const uint16_t clear[3] = {257 * 7, 257 * 8, 257 * 9};
    std::vector<uint16_t> samples;
    QImage twin(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool transparent = (x + y * width) % 7 == 0;
            const uint16_t v[3] = {uint16_t(257 * ((x * 6) % 256)), uint16_t(257 * ((y * 12) % 256)),
                                   uint16_t(257 * ((x + y) % 200 + 20))};
            const uint16_t* p = transparent ? clear : v;
            samples.insert(samples.end(), p, p + 3);
            twin.setPixel(x, y, qRgba(p[0] / 257, p[1] / 257, p[2] / 257, transparent ? 0 : 255));
        }
    Write("sixteen.png",
          picfix::Png16(width, height, 2, samples,
                        {picfix::PngChunk("tRNS", picfix::BigEndian16({clear[0], clear[1], clear[2]}))}));
    Write("twin.png", picfix::Encode(twin, "png"));
    QImage solid(width, height, QImage::Format_RGB32);
    solid.fill(QColor(0x12, 0x34, 0x56));
    Write("solid.png", picfix::Encode(solid, "png"));

    const QStringList options = {"export", "-j", "1", "-n", "32", "--at", "0,0", "--title", "t", "-o"};
    ASSERT_EQ(RunKorina(options + QStringList{"alone.html", "sixteen.png"}, dir.path()).status, 0);
    ASSERT_EQ(RunKorina(options + QStringList{"batch", "solid.png", "sixteen.png"}, dir.path()).status, 0);
    ASSERT_EQ(RunKorina(options + QStringList{"twin.html", "twin.png"}, dir.path()).status, 0);
    const std::string alone = ReadWhole(dir.filePath(QStringLiteral("alone.html")));
    ASSERT_FALSE(alone.empty());
    EXPECT_TRUE(alone == ReadWhole(dir.filePath(QStringLiteral("batch/sixteen.html"))));
    EXPECT_TRUE(alone == ReadWhole(dir.filePath(QStringLiteral("twin.html"))));
}

// Every spelling of a JPEG's extension goes to the same decoder.
TEST_F(ExportCommandTest, AJpegGivesTheSamePageUnderEveryNameOfItsKind)
{
    const char* const names[] = {"photo.jpg", "photo.jpeg", "photo.Jpg", "photo.JFIF"};
    std::string fromJpg;
    for (const char* name : names) {
        Write(name, Photo());
        ASSERT_EQ(RunKorina({"export", "-o", "page.html", "-k", "2", "--at", "3,1", name}, dir.path()).status,
                  0)
            << name;
        const std::string page = ReadWhole(dir.filePath(QStringLiteral("page.html")));
        ASSERT_FALSE(page.empty()) << name;
        if (fromJpg.empty())
            fromJpg = page;
        EXPECT_TRUE(page == fromJpg) << name;
    }
}

TEST_F(ExportCommandTest, SquareCellsAddTheirStyleAndChangeNothingElse)
{
    ASSERT_EQ(RunKorina({"export", "-o", "plain.html", "photo.jpg"}, dir.path()).status, 0);
    ASSERT_EQ(RunKorina({"export", "--square", "-o", "square.html", "photo.jpg"}, dir.path()).status, 0);
    const std::string plain = ReadWhole(dir.filePath(QStringLiteral("plain.html")));
    std::string square = ReadWhole(dir.filePath(QStringLiteral("square.html")));
    const size_t style = square.find(kSquareCellsStyle);
    ASSERT_NE(style, std::string::npos);
    EXPECT_LT(style, square.find("<BODY"));
    square.erase(style, kSquareCellsStyle.size());
    EXPECT_TRUE(square == plain);
}

// The same settings in the window and on the command line.
class ExportLikeTheWindowTest : public ExportCommandTest {
protected:
    void SetUp() override
    {
        ExportCommandTest::SetUp();
        // A photo stored on its side, with the tag that turns it upright.
        Write("turned.jpg", ExifFixtures::JpegWithApp1(ExifFixtures::ExifBlock({.orientation = 6}),
                                                       {.width = 90, .height = 120, .quality = 85}));
        // A logo with transparency, laid over each page's background.
        Write("clear.png", picfix::Encode(picfix::Pattern(70, 50, picfix::TAlpha::Steps), "png"));
        window_test::ShowActive(&form);
    }

    // Loads through the window's start-up path, presses 全体 when asked, and
    // saves through its save button (or another); the file's bytes.
    std::string SaveThroughWindow(const char* picture, bool whole, QPushButton* save = nullptr)
    {
        form.Image1->Picture().SetGraphic(nullptr);
        form.OpenPicture(dir.filePath(QString::fromUtf8(picture)).toStdString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.Image1->Picture().Graphic() != nullptr; },
                                    window_test::WaitMs));
        if (whole)
            window_test::Click(form.WholePictureButton, {20, 10});
        const QString path = dir.filePath(QStringLiteral("window.htm"));
        ui.AnswerDialogs([&](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            files.selectFile(path);
            static_cast<QDialog&>(files).accept();
            return files.result();
        });
        window_test::Click(save ? save : form.Button2, {40, 16});
        return ReadWhole(path);
    }

    window_test::TInteraction ui;
    TForm1 form;
};

TEST_F(ExportLikeTheWindowTest, PagesAreByteForByteThoseTheWindowSaves)
{
    const struct {
        QStringList options;
        int n;
        QPoint at;
        QString glyph;
        QString title;
        TColor background;
        int k = 1;
        bool whole = false;
        QString phrase = {};
        bool lookAlike = false;
        int maxKB = 0;
        QString glyphSet = {};
        bool cellBackground = false;
    } cases[] = {
        // Glyphs chosen by shape, cells of their own backgrounds, under a
        // limit: the blocks the window sums are the command line's.
        {{"--glyphs", "罫線", "-k", "3"},
         32,
         {48, 24},
         QStringLiteral("●"),
         QString(),
         clWhite,
         3,
         false,
         {},
         false,
         0,
         QStringLiteral("罫線")},
        {{"--glyphs", "図形", "--cell-background", "-k", "4", "--at", "-10,30", "--square", "--max-bytes",
          "20480"},
         32,
         {-10, 30},
         QStringLiteral("●"),
         QString(),
         clWhite,
         4,
         false,
         {},
         false,
         20,
         QStringLiteral("図形"),
         true},
        {{"--cell-background", "--glyph", "★", "--background", "#000000"},
         32,
         {48, 24},
         QStringLiteral("★"),
         QString(),
         clBlack,
         1,
         false,
         {},
         false,
         0,
         {},
         true},
        {{}, 32, {48, 24}, QStringLiteral("●"), QString(), clWhite},
        {{"-n", "45", "--at", "-7,60", "--glyph", "★", "--title", "題 & <b>", "--background", "#123456"},
         45,
         {-7, 60},
         QStringLiteral("★"),
         QStringLiteral("題 & <b>"),
         TColor::FromRgb(0x12, 0x34, 0x56)},
        {{"-n", "99", "--at", "0,0", "--glyph", "A"}, 99, {0, 0}, QStringLiteral("A"), QString(), clWhite},
        // Markup in the glyph and the title is written as text.
        {{"--glyph", "<", "--title", "</TITLE><script>alert(1)</script>"},
         32,
         {48, 24},
         QStringLiteral("<"),
         QStringLiteral("</TITLE><script>alert(1)</script>"),
         clWhite},
        {{"-k", "3", "--at", "-5,11"}, 32, {-5, 11}, QStringLiteral("●"), QString(), clWhite, 3},
        // The phrase, through both ways to a page: the JPEGs' rows and the
        // whole pictures.
        {{"--phrase", "ｶﾞ 雨\u2028😀", "--square"},
         32,
         {48, 24},
         QStringLiteral("●"),
         QString(),
         clWhite,
         1,
         false,
         QStringLiteral("ｶﾞ 雨\u2028😀")},
        {{"--look-alike", "-k", "2", "--background", "#000000"},
         32,
         {48, 24},
         QStringLiteral("●"),
         QString(),
         clBlack,
         2,
         false,
         {},
         true},
        // A phrase's characters under look-alike colours, one of them
        // outside the browsers' table, within a size limit.
        {{"--look-alike", "--phrase", "雨😀Ａ", "--max-bytes", "20480"},
         32,
         {48, 24},
         QStringLiteral("●"),
         QString(),
         clWhite,
         1,
         false,
         QStringLiteral("雨😀Ａ"),
         true,
         20},
        // 全体 last: it leaves the view at 画面に合わせる, where the frame's
        // place is no longer the picture's pixel.
        {{"--whole", "--glyphs", "●○濃", "--cell-background"},
         32,
         {0, 0},
         QStringLiteral("●"),
         QString(),
         clWhite,
         1,
         true,
         {},
         false,
         0,
         QStringLiteral("●○濃"),
         true},
        {{"--whole", "-n", "40"}, 40, {0, 0}, QStringLiteral("●"), QString(), clWhite, 1, true},
        {{"--whole", "--phrase", "ABC"},
         32,
         {0, 0},
         QStringLiteral("●"),
         QString(),
         clWhite,
         1,
         true,
         QStringLiteral("ABC")},
        // A glyph outside the browsers' table: the run takes the window
        // library for its outline.
        {{"--look-alike", "--glyph", "〒", "--whole", "-n", "40"},
         40,
         {0, 0},
         QStringLiteral("〒"),
         QString(),
         clWhite,
         1,
         true,
         {},
         true},
    };
    for (const auto& c : cases) {
        const std::string command = c.options.join(' ').toStdString();
        form.SpinEdit1->SetValue(c.n);
        form.PixelsPerCellEdit->SetValue(c.k);
        form.Shape1->SetLeft(c.at.x());
        form.Shape1->SetTop(c.at.y());
        form.edit1->SetText(c.glyph);
        form.Edit2->setText(c.title);
        form.Shape2->SetBrushColor(c.background);
        form.PhraseEdit->setText(c.phrase);
        form.SquareCellsBox->setChecked(c.options.contains(QStringLiteral("--square")));
        form.LookAlikeBox->setChecked(c.lookAlike);
        form.MaxBytesEdit->SetValue(c.maxKB);
        form.GlyphSetBox->setEditText(c.glyphSet);
        form.CellBackgroundBox->setChecked(c.cellBackground);
        const TRun run = RunKorina(QStringList{"export", "-j", "2", "-o", "cli"} + c.options +
                                       QStringList{"photo.jpg", "logo.bmp", "turned.jpg", "clear.png"},
                                   dir.path());
        ASSERT_EQ(run.status, 0) << command << "\n" << run.err;
        for (const char* picture : {"photo.jpg", "logo.bmp", "turned.jpg", "clear.png"}) {
            const std::string window = SaveThroughWindow(picture, c.whole);
            ASSERT_FALSE(window.empty()) << picture;
            const QString page =
                QStringLiteral("cli/") + QFileInfo(QString::fromUtf8(picture)).baseName() + ".html";
            // Compared whole, not printed: a page is thousands of bytes.
            EXPECT_TRUE(ReadWhole(dir.filePath(page)) == window) << command << ": " << picture;
        }
    }
}

// 画像で保存 and `--format png` give the same picture: both ways to the
// cells (a JPEG's rows, a whole picture), every scale and cell shape.
TEST_F(ExportLikeTheWindowTest, PicturesAreByteForByteThoseTheWindowSaves)
{
    const struct {
        QStringList options;
        int scale;
        bool square;
        QString phrase;
        bool whole;
        QString glyphSet = {};
        bool cellBackground = false;
    } cases[] = {
        {{"--format", "png"}, 1, false, {}, false},
        // Chosen glyphs on cells of their own backgrounds: the picture shows
        // the page's cells.
        {{"--format", "png", "--scale", "2", "--square", "--glyphs", "罫線", "--cell-background", "-k", "2"},
         2,
         true,
         {},
         false,
         QStringLiteral("罫線"),
         true},
        {{"--format", "png", "--scale", "3", "--square", "--phrase", "夕焼け"}, 3, true, "夕焼け", false},
        {{"--format", "png", "--scale", "2", "--whole", "-n", "40"}, 2, false, {}, true},
    };
    for (const auto& c : cases) {
        const std::string command = c.options.join(' ').toStdString();
        form.SpinEdit1->SetValue(c.whole ? 40 : 32);
        form.Shape1->SetLeft(48);
        form.Shape1->SetTop(24);
        form.PictureScaleEdit->SetValue(c.scale);
        form.SquareCellsBox->setChecked(c.square);
        form.PhraseEdit->setText(c.phrase);
        form.GlyphSetBox->setEditText(c.glyphSet);
        form.CellBackgroundBox->setChecked(c.cellBackground);
        form.PixelsPerCellEdit->SetValue(c.options.contains(QStringLiteral("-k")) ? 2 : 1);
        const TRun run = RunKorina(
            QStringList{"export", "-j", "2", "-o", "cli"} + c.options + QStringList{"photo.jpg", "clear.png"},
            dir.path());
        ASSERT_EQ(run.status, 0) << command << "\n" << run.err;
        for (const char* picture : {"photo.jpg", "clear.png"}) {
            const std::string window = SaveThroughWindow(picture, c.whole, form.SavePictureButton);
            ASSERT_FALSE(window.empty()) << picture;
            const QString page =
                QStringLiteral("cli/") + QFileInfo(QString::fromUtf8(picture)).baseName() + ".png";
            EXPECT_TRUE(ReadWhole(dir.filePath(page)) == window) << command << ": " << picture;
        }
    }
    // One page named *.png, from the core executable's own start, as a
    // cron job starts it: without a session's runtime folder, and nothing
    // said about it.
    QProcessEnvironment environment = WithoutDisplay();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const TRun one = RunProgram(QStringLiteral(KORINA_EXECUTABLE), {"export", "-o", "one.png", "photo.jpg"},
                                dir.path(), environment);
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.err, "");
    EXPECT_TRUE(ReadWhole(dir.filePath(QStringLiteral("one.png"))).starts_with("\x89PNG\r\n\x1A\n"));

    // Pictures that cannot be written, a file standing where their folder
    // would be: each one's message naming it, status 1, the file untouched.
    Write("in-the-way", TBytes{'k', 'e', 'p', 't'});
    const TRun refused =
        RunKorina({"export", "--format", "png", "-o", "in-the-way/", "photo.jpg", "clear.png"}, dir.path());
    EXPECT_EQ(refused.status, 1) << refused.err;
    for (const char* name : {"in-the-way/photo.png", "in-the-way/clear.png"})
        EXPECT_NE(refused.err.find(name), std::string::npos) << refused.err;
    EXPECT_TRUE(ReadWhole(dir.filePath(QStringLiteral("in-the-way"))) == "kept");
}

}  // namespace

namespace {

// The program started with arguments as raw bytes, as a shell passes them
// (QProcess would take text); its exit status.
int RunWithBytes(const std::string& folder, const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{KORINA_EXECUTABLE};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (::chdir(folder.c_str()) != 0 || null < 0)
            ::_exit(127);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::set<std::string> EntriesAsBytes(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(d))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.insert(entry->d_name);
        ::closedir(d);
    }
    return names;
}

}  // namespace

TEST_F(ExportCommandTest, NamesThatAreNotUtf8AreOpenedAndWrittenByTheirBytes)
{
    // Both ways to a page: a PNG through the whole picture, a JPEG's rows.
    const std::string folder = dir.path().toStdString() + "/bytes";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const TBytes png = picfix::Encode(picfix::Pattern(64, 40), "png");
    JpegFixtures::WriteFile(folder + "/good.png", png);
    JpegFixtures::WriteFile(folder + "/bad\xFF.png", png);
    JpegFixtures::WriteFile(folder + "/photo.jpg", Photo());
    JpegFixtures::WriteFile(folder + "/bad\xFE.jpg", Photo());
    ASSERT_EQ(RunWithBytes(folder, {"export", "-q", "--at", "0,0", "-o", "plain", "good.png", "photo.jpg"}),
              0);
    const std::string pngPage = ReadWhole(QString::fromStdString(folder + "/plain/good.html"));
    const std::string jpegPage = ReadWhole(QString::fromStdString(folder + "/plain/photo.html"));
    ASSERT_FALSE(pngPage.empty());
    ASSERT_FALSE(jpegPage.empty());

    const struct {
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, const std::string*>> pages;  // in the folder, as bytes
    } cases[] = {
        {{"bad\xFF.png"}, {{"bad\xFF.html", &pngPage}}},
        {{"-o", "out\xFE.html", "bad\xFF.png"}, {{"out\xFE.html", &pngPage}}},
        {{"-o", "pages\xFD", "bad\xFF.png", "bad\xFE.jpg"},
         {{"pages\xFD/bad\xFF.html", &pngPage}, {"pages\xFD/bad\xFE.html", &jpegPage}}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"export", "-q", "--at", "0,0"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(RunWithBytes(folder, arguments), 0) << c.arguments.back();
        for (const auto& [page, bytes] : c.pages) {
            std::string contents;
            if (const int fd = ::open((folder + "/" + page).c_str(), O_RDONLY); fd >= 0) {
                char buffer[65536];
                for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                    contents.append(buffer, size_t(n));
                ::close(fd);
            }
            EXPECT_TRUE(contents == *bytes) << page << ": " << contents.size() << " bytes";
        }
    }
    EXPECT_EQ(EntriesAsBytes(folder + "/pages\xFD"), (std::set<std::string>{"bad\xFE.html", "bad\xFF.html"}));
    EXPECT_EQ(EntriesAsBytes(folder),
              (std::set<std::string>{"bad\xFE.jpg", "bad\xFF.html", "bad\xFF.png", "good.png", "out\xFE.html",
                                     "pages\xFD", "photo.jpg", "plain"}));
}

TEST_F(ExportCommandTest, DevStdoutOnAPipeTakesThePage)
{
    ASSERT_EQ(RunKorina({"export", "-q", "photo.jpg"}, dir.path()).status, 0);
    const std::string page = ReadWhole(dir.filePath("photo.html"));
    ASSERT_FALSE(page.empty());
    const auto entries = [this] {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const QStringList before = entries();
    const TRun piped = RunKorina({"export", "-q", "-o", "/dev/stdout", "photo.jpg"}, dir.path());
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == page) << piped.out.size() << " bytes on standard output";
    // Nothing appeared beside the picture. (The system's /dev/null is not
    // put at risk here: the page writer's tests write into a private copy
    // of its node.)
    EXPECT_EQ(entries(), before);
}
