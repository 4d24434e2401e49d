// The load command without a window, as a command line would run it: the
// two branches with their outcomes, and a load asked for while a decode
// runs (the name test is the engine's, tests/engine/JpegNamesTest.cpp).
#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

#include "BmpFixtures.h"
#include "ExifFixtures.h"
#include "JpegFixtures.h"
#include "app/LoadCommand.h"
#include "engine/IJGJpeg.h"
#include "engine/Exceptions.h"
#include "platform/Graphics.h"
#include "engine/MemoryGuard.h"
#include "engine/Streams.h"
#include "jpeg/OrientImage.h"

namespace {

using JpegFixtures::TBytes;

// Photograph-like, with many progress reports.
const TBytes& Photo()
{
    static const TBytes jpeg = JpegFixtures::MakeJpeg({.width = 200, .height = 150, .quality = 85});
    return jpeg;
}

class TFakeOpenDialog : public IOpenDialog {
public:
    bool Execute() override
    {
        ++asked;
        return answer.has_value();
    }
    std::string FileName() const override { return answer.value_or(""); }

    std::optional<std::string> answer;  // none: cancelled
    int asked = 0;
};

class LoadCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!JpegFixtures::HaveDjpeg())
            GTEST_SKIP() << "djpeg not found";
        command.BindDecoderEvents();
    }
    void TearDown() override { MemoryGuard::SetAvailableOverride(std::nullopt); }

    std::string Write(const char* relative, const TBytes& bytes)
    {
        const QString path = dir.filePath(QString::fromUtf8(relative));
        QDir().mkpath(QFileInfo(path).path());
        JpegFixtures::WriteFile(path.toStdString(), bytes);
        return path.toStdString();
    }
    std::string Missing(const char* relative)
    {
        return dir.filePath(QString::fromUtf8(relative)).toStdString();
    }

    // A 40 x 30 bitmap of one colour, the picture that a failed load keeps.
    const TGraphic* ShowOldPicture()
    {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetSize(40, 30, TColor::FromRgb(0x20, 0x40, 0x60));
        picture.SetGraphic(std::move(bitmap));
        return picture.Graphic();
    }

    // True when the picture holds the bitmap that djpeg decodes from the JPEG.
    ::testing::AssertionResult HoldsDecoded(const TBytes& jpeg)
    {
        const auto* bitmap = dynamic_cast<const TBitmap*>(picture.Graphic());
        if (!bitmap)
            return ::testing::AssertionFailure() << "no bitmap";
        const JpegFixtures::TBmpImage expected = JpegFixtures::ParseBmp(JpegFixtures::Djpeg(jpeg));
        if (bitmap->Width() != expected.width || bitmap->Height() != expected.height)
            return ::testing::AssertionFailure() << bitmap->Width() << " x " << bitmap->Height();
        for (int y = 0; y < expected.height; ++y)
            for (int x = 0; x < expected.width; ++x) {
                const uint32_t rgb = expected.Bgr(x, y);  // red highest
                const TColor want = TColor::FromRgb(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
                if (bitmap->Pixel(x, y).Value() != want.Value())
                    return ::testing::AssertionFailure() << "pixel " << x << ", " << y;
            }
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir dir;
    TPicture picture;
    TIJGJpeg decoder;
    std::vector<std::string> messages;
    int progressReports = 0;
    int decodes = 0;
    int readsBeside = 0;                 // reads run beside the message processing
    std::function<void()> duringDecode;  // runs at the first progress report
    std::function<void()> beforeRead;    // runs when the decoded picture is about to be read
    TLoadCommand command{picture, decoder,
                         TLoadPorts{
                             .ShowMessage = [this](const std::string& text) { messages.push_back(text); },
                             .ProcessMessages =
                                 [this] {
                                     if (progressReports++ == 0 && duringDecode)
                                         duringDecode();
                                 },
                             .ProcessMessagesWhile =
                                 [this](const std::function<void()>& work) {
                                     ++readsBeside;
                                     if (beforeRead)
                                         beforeRead();
                                     work();
                                 },
                             .AroundDecode =
                                 [this](const std::function<void()>& decode) {
                                     ++decodes;
                                     decode();
                                 },
                         }};
};

TEST_F(LoadCommandTest, EachBranchTellsWhetherThePictureWasReplacedAndAFailureKeepsTheOldOne)
{
    const std::string eof = "Premature end of JPEG file";
    const std::string bogus = "Bogus virtual array access";
    enum TOutcome { Decoded, Bitmap, Kept };
    const struct Case {
        const char* file;
        std::optional<TBytes> bytes;  // none: no such file
        bool decodes;                 // reaches the decoder
        TOutcome outcome;
        std::vector<std::string> messages;  // through the port
        const char* error;                  // raised; %s the full name
    } cases[] = {
        {"photo.jpg", Photo(), true, Decoded, {}, nullptr},
        {"cut.JPG", JpegFixtures::CutOff(Photo(), Photo().size() / 2), true, Kept, {eof, bogus}, nullptr},
        {"empty.jpg", TBytes{}, true, Kept, {"Empty input file"}, nullptr},
        {"scans.jpg/page.bmp",
         bmpfix::DecoderBmp(21, 13, 24),
         true,
         Kept,
         {"Not a JPEG file: starts with $42 $4d"},
         nullptr},
        {"missing.jpg", std::nullopt, false, Kept, {}, Messages::FOpenError},
        {"logo.bmp", bmpfix::DecoderBmp(21, 13, 24), false, Bitmap, {}, nullptr},
        {"photo.jpeg", Photo(), true, Decoded, {}, nullptr},
        {"missing.Jfif", std::nullopt, false, Kept, {}, Messages::FOpenError},
        {"notes.txt", Photo(), false, Kept, {}, "拡張子 .txt の画像形式は処理できません"},
        {"missing.bmp", std::nullopt, false, Kept, {}, Messages::FOpenError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = c.bytes ? Write(c.file, *c.bytes) : Missing(c.file);
        const TGraphic* before = ShowOldPicture();
        messages.clear();
        decodes = 0;
        readsBeside = 0;

        std::optional<bool> replaced;
        std::string error;
        try {
            replaced = command.Load(path);
        } catch (const Exception& e) {
            error = e.Message();
        }

        EXPECT_EQ(error, c.error ? FormatMessage(c.error, path) : "");
        EXPECT_EQ(replaced, c.error ? std::nullopt : std::optional<bool>(c.outcome != Kept));
        EXPECT_EQ(messages, c.messages);
        // Only a complete decode is read into the picture.
        EXPECT_EQ(decodes, c.decodes ? 1 : 0);
        EXPECT_EQ(readsBeside, c.outcome == Decoded ? 1 : 0);
        switch (c.outcome) {
            case Decoded:
                EXPECT_TRUE(HoldsDecoded(Photo()));
                break;
            case Bitmap:
                EXPECT_EQ(picture.Width(), 21);
                EXPECT_EQ(picture.Height(), 13);
                break;
            case Kept:
                EXPECT_EQ(picture.Graphic(), before);
                break;
        }
        EXPECT_EQ(decoder.InputStream, nullptr);
        EXPECT_EQ(decoder.OutputStream, nullptr);
    }
}

TEST_F(LoadCommandTest, MemoryRunningOutWhileThePictureReadsTheDecodeRaisesAndKeepsTheOldPicture)
{
    const std::string path = Write("photo.jpg", Photo());
    const TGraphic* before = ShowOldPicture();
    MemoryGuard::SetAvailableOverride(1024);  // enough for the decode only

    EXPECT_THROW(command.Load(path), EOutOfMemory);
    EXPECT_EQ(picture.Graphic(), before);
    EXPECT_EQ(decoder.OutputStream, nullptr);
    EXPECT_FALSE(decoder.Decoding());

    MemoryGuard::SetAvailableOverride(std::nullopt);
    EXPECT_TRUE(command.Load(path));
    EXPECT_TRUE(HoldsDecoded(Photo()));
}

TEST_F(LoadCommandTest, TheDialogIsAskedOnlyWhenNoDecodeRunsAndACancelOrEmptyNameLoadsNothing)
{
    const std::string path = Write("photo.jpg", Photo());
    const TGraphic* before = ShowOldPicture();
    TFakeOpenDialog dialog;

    command.Run(dialog);  // cancelled
    dialog.answer = "";
    command.Run(dialog);
    EXPECT_EQ(dialog.asked, 2);
    EXPECT_EQ(decodes, 0);
    EXPECT_EQ(picture.Graphic(), before);

    // A load asked for in the middle of a decode (a click that the message
    // processing lets through) is refused without touching the decode.
    const std::string other = Write("other.jpg", JpegFixtures::MakeJpeg({.width = 16, .height = 16}));
    bool refused = false;
    duringDecode = [&] {
        ASSERT_TRUE(decoder.Decoding());
        command.Run(dialog);
        refused = !command.Load(other);
    };
    dialog.answer = path;
    command.Run(dialog);

    EXPECT_EQ(dialog.asked, 3);
    EXPECT_TRUE(refused);
    EXPECT_EQ(decodes, 1);
    EXPECT_GT(progressReports, 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(HoldsDecoded(Photo()));
}

// Pixels as rows of colours; (x, y) with y = 0 the top row.
struct TPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> colors;
    uint32_t At(int x, int y) const { return colors[size_t(y) * size_t(width) + size_t(x)]; }
};

TPixels BmpPixels(const TBytes& bmpFile)
{
    const JpegFixtures::TBmpImage bmp = JpegFixtures::ParseBmp(bmpFile);
    TPixels pixels{bmp.width, bmp.height, {}};
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) {
            const uint32_t rgb = bmp.Bgr(x, y);  // red highest
            pixels.colors.push_back(
                TColor::FromRgb(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)).Value());
        }
    return pixels;
}

TPixels DjpegPixels(const TBytes& jpeg)
{
    return BmpPixels(JpegFixtures::Djpeg(jpeg));
}

// The picture as a viewer shows a photo with the Exif orientation: where
// the upright picture's pixel (u, v) comes from, written out per value.
TPixels Upright(const TPixels& s, int orientation)
{
    const int w = s.width;
    const int h = s.height;
    const bool across = orientation >= 5;
    TPixels out{across ? h : w, across ? w : h, {}};
    for (int v = 0; v < out.height; ++v)
        for (int u = 0; u < out.width; ++u) {
            switch (orientation) {
                case 2:
                    out.colors.push_back(s.At(w - 1 - u, v));
                    break;  // mirrored left-right
                case 3:
                    out.colors.push_back(s.At(w - 1 - u, h - 1 - v));
                    break;  // half round
                case 4:
                    out.colors.push_back(s.At(u, h - 1 - v));
                    break;  // mirrored top-down
                case 5:
                    out.colors.push_back(s.At(v, u));
                    break;  // transposed
                case 6:
                    out.colors.push_back(s.At(v, h - 1 - u));
                    break;  // stored a quarter anticlockwise
                case 7:
                    out.colors.push_back(s.At(w - 1 - v, h - 1 - u));
                    break;  // the other diagonal
                case 8:
                    out.colors.push_back(s.At(w - 1 - v, u));
                    break;  // stored a quarter clockwise
                default:
                    out.colors.push_back(s.At(u, v));
                    break;
            }
        }
    return out;
}

::testing::AssertionResult Shows(const TPicture& picture, const TPixels& expected)
{
    const auto* bitmap = dynamic_cast<const TBitmap*>(picture.Graphic());
    if (!bitmap)
        return ::testing::AssertionFailure() << "no bitmap";
    if (bitmap->Width() != expected.width || bitmap->Height() != expected.height)
        return ::testing::AssertionFailure() << bitmap->Width() << " x " << bitmap->Height() << " shown";
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            if (bitmap->Pixel(x, y).Value() != expected.At(x, y))
                return ::testing::AssertionFailure() << "pixel " << x << ", " << y;
    return ::testing::AssertionSuccess();
}

// Not square, of odd sizes and without a symmetry, so that every turn and
// mirror gives a picture of its own; every sample at full resolution.
TBytes TurnablePhoto(const TBytes& exifBlock, bool grey = false)
{
    return ExifFixtures::JpegWithApp1(
        exifBlock, {.width = 37,
                    .height = 22,
                    .color = grey ? JpegFixtures::TColorModel::Grey : JpegFixtures::TColorModel::Rgb,
                    .quality = 95,
                    .fullChroma = true});
}

TEST_F(LoadCommandTest, EachOrientationShowsThePictureUprightAsStoredTurned)
{
    for (const bool grey : {false, true}) {  // the decoder's 24-bit and 8-bit forms
        for (const bool bigEndian : {false, true}) {
            for (int orientation = 1; orientation <= 8; ++orientation) {
                SCOPED_TRACE(::testing::Message() << "orientation " << orientation << (grey ? ", grey" : "")
                                                  << (bigEndian ? ", big-endian" : ""));
                const TBytes jpeg = TurnablePhoto(
                    ExifFixtures::ExifBlock({.bigEndian = bigEndian, .orientation = uint16_t(orientation)}),
                    grey);
                const std::string path = Write("turned.jpg", jpeg);
                ShowOldPicture();
                readsBeside = 0;
                ASSERT_TRUE(command.Load(path));
                EXPECT_TRUE(Shows(picture, Upright(DjpegPixels(jpeg), orientation)));
                EXPECT_EQ(readsBeside, 1);  // the turn too runs beside the message processing
                EXPECT_TRUE(messages.empty());
            }
        }
    }
}

// A photograph's turn is shared between two threads by rows: the halves
// meet without a seam, in a picture of odd size.
TEST_F(LoadCommandTest, APhotographTurnedInTwoHalvesIsWholeAndUpright)
{
    for (const int orientation : {2, 3, 6, 7}) {
        SCOPED_TRACE(::testing::Message() << "orientation " << orientation);
        const TBytes jpeg =
            ExifFixtures::JpegWithApp1(ExifFixtures::ExifBlock({.orientation = uint16_t(orientation)}),
                                       {.width = 1203, .height = 871, .quality = 90, .fullChroma = true});
        const std::string path = Write("large.jpg", jpeg);
        ASSERT_TRUE(command.Load(path));
        EXPECT_TRUE(Shows(picture, Upright(DjpegPixels(jpeg), orientation)));
    }
}

TEST_F(LoadCommandTest, NoOrBrokenTagShowsThePictureAsStoredAndKeepsTheDecodersRows)
{
    using namespace ExifFixtures;
    const auto withOrientation = [](uint16_t value) { return ExifBlock({.orientation = value}); };
    TBytes cut = ExifBlock({.orientation = 6});
    cut.resize(At::kTiff + At::kOrientationEntry + 4);  // ends inside the orientation entry
    TBytes farOut = ExifBlock({.orientation = 6});
    Put32(farOut, At::kIfd0Offset, 0xFFFFFFF0u, false);  // IFD0 far outside the block
    const struct {
        const char* what;
        TBytes block;
    } cases[] = {
        {"no orientation tag", ExifBlock({.withOrientation = false})},
        {"orientation 0", withOrientation(0)},
        {"orientation 9", withOrientation(9)},
        {"a LONG", ExifBlock({.orientation = 6, .type = kLong})},
        {"two values", ExifBlock({.orientation = 6, .count = 2})},
        {"cut inside the entry", cut},
        {"IFD0 outside the block", farOut},
        {"only the thumbnail turned", ExifBlock({.orientation = 1, .thumbnailOrientation = 6})},
        {"no Exif header", TBytes{'E', 'x', 'i', 'x', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TBytes jpeg = TurnablePhoto(c.block);
        const std::string path = Write("stored.jpg", jpeg);
        ShowOldPicture();
        ASSERT_TRUE(command.Load(path));
        EXPECT_TRUE(Shows(picture, DjpegPixels(jpeg)));
        // As without any Exif data: the view shows the decoder's own rows.
        const auto* bitmap = dynamic_cast<const TBitmap*>(picture.Graphic());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_TRUE(bitmap->BottomUp());
    }
}

TEST_F(LoadCommandTest, ATurnWithoutMemoryRaisesAndKeepsThePictureShown)
{
    const TBytes jpeg = TurnablePhoto(ExifFixtures::ExifBlock({.orientation = 6}));
    const std::string path = Write("turned.jpg", jpeg);
    const TGraphic* before = ShowOldPicture();
    // The decode had its memory; the turned copy finds none.
    beforeRead = [] { MemoryGuard::SetAvailableOverride(16); };

    EXPECT_THROW(command.Load(path), EOutOfMemory);
    EXPECT_EQ(picture.Graphic(), before);
    EXPECT_EQ(picture.Width(), 40);
    EXPECT_EQ(decoder.OutputStream, nullptr);
    EXPECT_FALSE(decoder.Decoding());

    beforeRead = nullptr;
    MemoryGuard::SetAvailableOverride(std::nullopt);
    EXPECT_TRUE(command.Load(path));
    EXPECT_TRUE(Shows(picture, Upright(DjpegPixels(jpeg), 6)));
}

// A photograph over a megapixel, the size that is turned during its decode,
// of odd sizes; every sample at full resolution.
TBytes LargePhoto(int orientation, bool progressive = false)
{
    return ExifFixtures::JpegWithApp1(
        ExifFixtures::ExifBlock({.orientation = uint16_t(orientation)}),
        {.width = 1251, .height = 803, .progressive = progressive, .quality = 90, .fullChroma = true});
}

class LoadWhileDecodingTest : public LoadCommandTest {
protected:
    void SetUp() override
    {
        LoadCommandTest::SetUp();
        // The decoder's BMP as it is when the load command reads it.
        decoder.OnFinish = [this](TComponent*) {
            auto* stream = dynamic_cast<TMemoryStream*>(decoder.OutputStream);
            ASSERT_NE(stream, nullptr);
            bmp.assign(stream->Memory(), stream->Memory() + stream->Size());
            command.Finish();
        };
    }

    TBytes bmp;
};

// The turn of a photograph is made while it is decoded, from the decoder's
// rows decoded into bands of the turn's own: once the decode is done, the
// read asks for no memory beyond the decoder's BMP, which it would for a
// turn after the read, and the stored picture is never made. The decoder's
// BMP keeps the file's headers as stored; where nothing moves (no turn, or
// the mirror top-down, the BMP's rows as they lie) it is the file's picture
// as stored, byte for byte.
TEST_F(LoadWhileDecodingTest, APhotographIsTurnedDuringItsDecodeAndTheDecodersBmpStaysAsStored)
{
    ASSERT_TRUE(command.Load(Write("stored.jpg", LargePhoto(1))));
    const TBytes storedBmp = bmp;
    const TPixels stored = BmpPixels(storedBmp);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(::testing::Message() << "orientation " << orientation);
        const std::string path = Write("turned.jpg", LargePhoto(orientation));
        ShowOldPicture();
        bmp.clear();
        bool observed = false;
        progressReports = 0;
        duringDecode = [&] { observed = decoder.RowObserver != nullptr; };
        beforeRead = [] { MemoryGuard::SetAvailableOverride(16); };
        ASSERT_TRUE(command.Load(path));
        MemoryGuard::SetAvailableOverride(std::nullopt);
        ASSERT_EQ(bmp.size(), storedBmp.size());
        if (orientation == 1 || orientation == 4)
            EXPECT_TRUE(bmp == storedBmp);
        else
            EXPECT_TRUE(std::equal(bmp.begin(), bmp.begin() + 54, storedBmp.begin()));
        EXPECT_TRUE(Shows(picture, Upright(stored, orientation)));
        // Only where pixels move: the mirror top-down is the BMP's rows as they lie.
        EXPECT_EQ(observed, orientation != 1 && orientation != 4);
        EXPECT_EQ(decoder.RowObserver, nullptr);
        EXPECT_TRUE(messages.empty());
    }
}

// A worker that the system keeps waiting does not keep the decode waiting:
// when the decoder needs a band's place again, its own thread turns the
// band, and the picture is the same.
TEST_F(LoadWhileDecodingTest, AWorkerKeptWaitingLeavesTheTurnToTheDecodingThread)
{
    const TBytes photo = LargePhoto(6);
    std::promise<void> turnedByDecoder;
    std::once_flag once;
    std::atomic<int> bandsByDecoder = 0;
    TUprightRows::TTestHooks hooks{
        [&] { turnedByDecoder.get_future().wait(); },
        [&] {
            ++bandsByDecoder;
            std::call_once(once, [&] { turnedByDecoder.set_value(); });
        },
    };
    TUprightRows::testHooks = &hooks;
    ShowOldPicture();
    const bool loaded = command.Load(Write("turned.jpg", photo));
    TUprightRows::testHooks = nullptr;
    ASSERT_TRUE(loaded);
    EXPECT_GT(bandsByDecoder.load(), 0);
    EXPECT_TRUE(Shows(picture, Upright(DjpegPixels(photo), 6)));
    EXPECT_TRUE(messages.empty());
}

// However a turned photograph's decode ends, its worker is done and the
// picture shown before stays unless a whole upright picture replaces it.
TEST_F(LoadWhileDecodingTest, EveryEndOfATurnedDecodeKeepsOrReplacesThePictureWhole)
{
    const TBytes photo = LargePhoto(6);
    const std::string other = Write("other.jpg", LargePhoto(8));

    {
        SCOPED_TRACE("cut off: the decode stops at the library's message");
        const TGraphic* before = ShowOldPicture();
        EXPECT_FALSE(command.Load(Write("cut.jpg", JpegFixtures::CutOff(photo, photo.size() / 2))));
        EXPECT_EQ(picture.Graphic(), before);
        EXPECT_FALSE(messages.empty());
        EXPECT_TRUE(bmp.empty());
    }
    {
        SCOPED_TRACE("cut off, the decode going on past the messages");
        decoder.SetErrorStop(false);
        // The decoder's own rows, the grey ones after the cut too: those of
        // the same file without the turn (the tag's value has the same size).
        const TBytes plain = LargePhoto(1);
        ASSERT_TRUE(command.Load(Write("cut1.jpg", JpegFixtures::CutOff(plain, plain.size() / 2))));
        const TPixels stored = BmpPixels(bmp);
        messages.clear();
        ShowOldPicture();
        EXPECT_TRUE(command.Load(Write("cut.jpg", JpegFixtures::CutOff(photo, photo.size() / 2))));
        decoder.SetErrorStop(true);
        EXPECT_FALSE(messages.empty());
        EXPECT_TRUE(Shows(picture, Upright(stored, 6)));
    }
    {
        SCOPED_TRACE("no memory for the upright picture");
        messages.clear();
        const TGraphic* before = ShowOldPicture();
        // The decode has had its memory when a multi-scan file reports its
        // first progress, before its rows come.
        progressReports = 0;
        duringDecode = [] { MemoryGuard::SetAvailableOverride(16); };
        EXPECT_THROW(command.Load(Write("progressive.jpg", LargePhoto(6, true))), EOutOfMemory);
        duringDecode = nullptr;
        MemoryGuard::SetAvailableOverride(std::nullopt);
        EXPECT_EQ(picture.Graphic(), before);
        EXPECT_FALSE(decoder.Decoding());
        EXPECT_EQ(decoder.OutputStream, nullptr);
        EXPECT_TRUE(messages.empty());
    }
    {
        SCOPED_TRACE("a second load asked for during the decode");
        bool refused = false;
        progressReports = 0;
        duringDecode = [&] { refused = !command.Load(other); };
        EXPECT_TRUE(command.Load(Write("turned.jpg", photo)));
        duringDecode = nullptr;
        EXPECT_TRUE(refused);
        EXPECT_TRUE(Shows(picture, Upright(DjpegPixels(photo), 6)));
    }
    EXPECT_EQ(decoder.RowObserver, nullptr);
    EXPECT_TRUE(command.Load(other));
    EXPECT_TRUE(Shows(picture, Upright(DjpegPixels(LargePhoto(8)), 8)));
}

// What a command line gets: the ports' defaults, no message processing.
TEST(LoadCommandDefaultsTest, LoadsWithTheDefaultPortsOnceTheDecoderEventsAreBound)
{
    if (!JpegFixtures::HaveDjpeg())
        GTEST_SKIP() << "djpeg not found";
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("photo.jpg")).toStdString();
    JpegFixtures::WriteFile(path, Photo());
    TPicture picture;
    TIJGJpeg decoder;
    TLoadCommand command(picture, decoder);

    // Without bound events the decode runs, but nothing reads its output.
    EXPECT_FALSE(command.Load(path));
    EXPECT_EQ(picture.Graphic(), nullptr);

    command.BindDecoderEvents();
    EXPECT_TRUE(command.Load(path));
    const JpegFixtures::TBmpImage expected = JpegFixtures::ParseBmp(JpegFixtures::Djpeg(Photo()));
    EXPECT_EQ(picture.Width(), expected.width);
    EXPECT_EQ(picture.Height(), expected.height);
}

}  // namespace
