// The load button through the real window: the open dialog, the branch
// chosen by the name, the decoder's messages and reports, and the window
// during a decode. Decoded pictures are compared with what djpeg decodes.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

#include "BmpFixtures.h"
#include "ExifFixtures.h"
#include "JpegFixtures.h"
#include "PictureFixtures.h"
#include "WindowTest.h"
#include "app/MainWindow.h"
#include "engine/CellAverage.h"
#include "engine/TextArtPage.h"
#include "engine/IJGJpeg.h"
#include "platform/ComboBox.h"
#include "engine/Exceptions.h"
#include "platform/Image.h"
#include "engine/MemoryGuard.h"
#include "platform/ProgressBar.h"
#include "platform/ScrollBox.h"
#include "platform/Shape.h"
#include "platform/SpinEdit.h"
#include "engine/Streams.h"
#include "platform/QtColor.h"

namespace {

using JpegFixtures::TBytes;
using window_test::Click;

// Photograph-like, larger than the scroll box.
const TBytes& Photo()
{
    // Built on the first call and kept, so the file that is loaded and the djpeg run it is
    // compared with start from the same bytes.
    static const TBytes jpeg = JpegFixtures::MakeJpeg({.width = 360, .height = 270, .quality = 85});
    return jpeg;
}

// The decoder's 24-bit BMP form; pixel (x, y) is bmpfix::PatternColor(x, y).
const TBytes& Logo()
{
    // The odd width matters: a 24-bit row of 21 pixels takes 63 bytes and is padded to 64, so a
    // reader that skips the row padding shears the picture and fails the comparison.
    static const TBytes bmp = bmpfix::DecoderBmp(21, 13, 24);
    return bmp;
}

// The logo with its header stating a file size past the end, as some writers
// do.
TBytes LogoWithFileSizePastEnd()
{
    TBytes bmp = Logo();
    // Offset 2 of a BMP holds the file size as a little-endian 32-bit number. Doubling it states
    // twice the bytes that are there, while the pixel offset and the rows stay right, so the
    // picture must still load.
    bmpfix::Put32(bmp, 2, uint32_t(bmp.size() * 2));
    return bmp;
}

// The logo with a 64-byte information header (an OS/2 form that is not read).
// The logo with its 40-byte information header padded with zeros to `size`.
TBytes LogoWithInfoSize(uint32_t size)
{
    TBytes bmp = Logo();
    bmp.insert(bmp.begin() + 54, size - 40, 0);
    bmpfix::Put32(bmp, 2, uint32_t(bmp.size()));
    bmpfix::Put32(bmp, 10, 14 + size);
    bmpfix::Put32(bmp, 14, size);
    return bmp;
}

// Red is the high byte here, while TColor's own value has red lowest: 0x112233 becomes the TColor
// 0x00332211. The casts drop whatever lies above bit 23.
TColor FromRrggbb(uint32_t rgb)
{
    return TColor::FromRgb(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

// A picture as colours, row by row.
struct TPixels {
    int width = 0;
    int height = 0;
    // Holds width * height entries; At relies on that and checks the coordinates, not the vector's
    // size.
    std::vector<TColor> colors;
    TColor At(int32_t x, int32_t y) const
    {
        // Points off the picture read as Invalid, which is also how the export's pixel reader
        // marks them, so At can be handed to BuildTextArtPage as it is. Inside, (3, 2) of a
        // picture 21 wide is entry 2 * 21 + 3 = 45.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return TColor::Invalid();
        return colors[size_t(y) * size_t(width) + size_t(x)];
    }
};

// What djpeg decodes from the JPEG.
TPixels DjpegPixels(const TBytes& jpeg)
{
    // Runs djpeg on each call and needs it installed, which is why the tests check HaveDjpeg
    // before they get here.
    const JpegFixtures::TBmpImage bmp = JpegFixtures::ParseBmp(JpegFixtures::Djpeg(jpeg));
    TPixels pixels{bmp.width, bmp.height, {}};
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x)
            pixels.colors.push_back(FromRrggbb(bmp.Bgr(x, y)));  // Bgr packs red highest
    return pixels;
}

// The expected picture for Logo, computed from the pattern and not by reading the BMP back, so an
// error in a reader cannot cancel itself out.
TPixels PatternPixels(int width, int height)
{
    TPixels pixels{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.colors.push_back(FromRrggbb(bmpfix::PatternColor(x, y)));
    return pixels;
}

// A 21 x 13 picture of the other kinds, opaque.
TBytes OtherKind(const char* format)
{
    // The result is compared pixel for pixel with the pattern, so the encoding has to be lossless
    // for each format passed in.
    return picfix::Encode(picfix::Pattern(21, 13), format);
}

TPixels PixelsOf(const QImage& image)
{
    TPixels pixels{image.width(), image.height(), {}};
    // QImage::pixel gives 0xAARRGGBB whatever the image's format; the mask removes the alpha byte
    // and leaves the form FromRrggbb takes.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.colors.push_back(FromRrggbb(image.pixel(x, y) & 0xFFFFFF));
    return pixels;
}

// Two frames that differ in every pixel; the first is shown.
TBytes TwoFrameGif()
{
    return picfix::Gif(23, 11, picfix::GifPalette(),
                       {picfix::GifPatternFrame(23, 11), picfix::GifPatternFrame(23, 11, 5)});
}

// Looks the frame's indices up in the palette directly, without a GIF reader. Size and arguments
// have to stay the same as those of the first frame in TwoFrameGif.
TPixels GifFirstFrame()
{
    const std::vector<uint32_t> palette = picfix::GifPalette();
    const picfix::TGifFrame frame = picfix::GifPatternFrame(23, 11);
    TPixels pixels{23, 11, {}};
    // The indices run row by row, 23 * 11 = 253 of them, in the order TPixels stores its colours.
    for (uint8_t index : frame.indices)
        pixels.colors.push_back(FromRrggbb(palette[index]));
    return pixels;
}

std::unique_ptr<TIcon> MakeIcon()
{
    auto icon = std::make_unique<TIcon>();
    // The stream is a temporary that is gone at the end of this statement. The icon is 16 x 16,
    // the size the tests expect of the view while it is kept.
    icon->LoadFromStream(*JpegFixtures::ToStream(bmpfix::IconFile()));
    return icon;
}

std::unique_ptr<TBitmap> MakeBitmap(int width, int height, TColor color)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(width, height, color);
    return bitmap;
}

// Gives the bytes a saved page should have. Nothing is put between the parts, so each line has to
// bring its own line break.
std::string Page(const TTextArtPage& page)
{
    std::string text = page.Header;
    for (const std::string& line : page.Lines)
        text += line;
    return text + page.Footer;
}

std::string ReadWhole(const QString& path)
{
    QFile file(path);
    // A page that was not written reads as an empty string, so the comparison with the expected
    // page fails instead of the test stopping here. The file is opened without text translation,
    // which keeps its CR LF pairs.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// What no load may change.
struct TSettings {
    // In picture coordinates, so that scrolling alone does not count as a change.
    QPoint origin;
    QSize frame;
    // The text of the field and not its number, so a rewritten or emptied field is noticed too.
    QString cells;
    QString glyph;
    QString title;
    TColor background;
};

// Each test gets a fresh window, a temporary folder and scripted answers to the dialogs. A test
// writes its files, calls Load, which runs the click and the whole decode before it returns, and
// then looks at the window, ui.reports and messages.
class LoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also skips the test's body, so no test gets as far as asking djpeg for
        // expected pixels. TearDown still runs.
        if (!JpegFixtures::HaveDjpeg())
            GTEST_SKIP() << "djpeg not found";
        // A widget has the focus only in an active window, and the tests check that the load
        // button has it again after a load.
        window_test::ShowActive(&form);
        AnswerDialogs();
        // Every report of the bar during a decode notes whether the load
        // button could be clicked.
        QObject::connect(form.ProgressBar1, &TProgressBar::Changed, &form, [this] {
            if (form.IJGJpeg1->Decoding())
                loadEnabledWhileDecoding.push_back(form.Button1->isEnabled());
        });
    }
    // The override is static and outlives the test. It is cleared here, and not only in the tests
    // that set it, because a failed ASSERT leaves a test before its own reset.
    void TearDown() override { MemoryGuard::SetAvailableOverride(std::nullopt); }

    QString Path(const char* relative) { return dir.filePath(QString::fromUtf8(relative)); }
    void Write(const char* relative, const TBytes& bytes)
    {
        const QString path = Path(relative);
        // A relative name may contain a folder, as "scans.jpg/page.bmp" does, and the folder has
        // to exist before the file can be written.
        QDir().mkpath(QFileInfo(path).path());
        JpegFixtures::WriteFile(path.toStdString(), bytes);
    }

    // The open dialog takes openPath (cancelled when empty), the save dialog
    // savePath; the decoder's message boxes are noted and closed with OK.
    void AnswerDialogs()
    {
        // Message boxes are sorted out first; what is left has to be a file dialog. The value
        // returned is the result the dialog's caller is to see.
        ui.AnswerDialogs([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                messages.push_back(box->text().toStdString());
                EXPECT_EQ(box->windowTitle(), QStringLiteral("korina"));
                EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
                EXPECT_EQ(box->buttons().size(), 1);
                EXPECT_EQ(box->parentWidget(), nullptr);  // centred on the screen
                // A second place to sample the button. A file that is refused right away may bring
                // up a box without a single report of the bar, and the check for at least one
                // sample would then fail.
                if (form.IJGJpeg1->Decoding())
                    loadEnabledWhileDecoding.push_back(form.Button1->isEnabled());
                return int(QDialog::Accepted);
            }
            // The cast to a reference throws std::bad_cast for any other kind of dialog, so an
            // unexpected one cannot pass unnoticed.
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            const bool open = files.windowTitle() == QStringLiteral("Open");
            const QString path = open ? openPath : savePath;
            // Queued before the dialog returns, so it runs once the load first handles events. The
            // test for the open dialog is needed because whileLoading may export: the save dialog
            // it brings up would queue it again.
            if (open && whileLoading)
                QTimer::singleShot(0, &form, whileLoading);
            if (path.isEmpty()) {
                files.reject();
            } else {
                files.selectFile(path);
                // QFileDialog makes accept protected while QDialog has it public, hence the cast.
                // The call is virtual and still runs the file dialog's own version, which takes
                // over the selected name.
                static_cast<QDialog&>(files).accept();
            }
            // Read back from the dialog, not assumed, since QFileDialog can decline a name in
            // accept.
            return files.result();
        });
    }

    // An empty path stands for cancelling the dialog. The click returns after the handler and the
    // decode inside it, so the outcome can be checked on the next line.
    void Load(const QString& path)
    {
        openPath = path;
        Click(form.Button1, {40, 16});
    }

    QPoint Origin()
    {
        // The frame's position counts from the visible corner of the scroll box, and the scroll
        // position turns it into picture coordinates: a frame at 20 with the box scrolled by 30
        // stands over picture column 50.
        return {form.Shape1->Left() + form.ScrollBox1->HorzScrollBar().Position(),
                form.Shape1->Top() + form.ScrollBox1->VertScrollBar().Position()};
    }
    TSettings Settings()
    {
        // Filled by position, so the order has to follow the fields of TSettings; origin, cells,
        // glyph and title could otherwise be mixed up without a compile error where the types
        // agree.
        return {Origin(),           form.Shape1->size(), form.SpinEdit1->text(),
                form.edit1->Text(), form.Edit2->text(),  form.Shape2->BrushColor()};
    }
    void ExpectSettings(const TSettings& expected)
    {
        const TSettings now = Settings();
        EXPECT_EQ(now.origin, expected.origin);
        EXPECT_EQ(now.frame, expected.frame);
        EXPECT_EQ(now.cells, expected.cells);
        EXPECT_EQ(now.glyph, expected.glyph);
        EXPECT_EQ(now.title, expected.title);
        EXPECT_EQ(now.background.Value(), expected.background.Value());
    }
    // Everything but the picture away from the start values.
    void ChangeSettings()
    {
        // The point lies outside the frame's starting place, 48 to 79 across and 24 to 55 down. A
        // press there places the frame, whereas one inside would begin a drag.
        Click(form.ScrollBox1->Contents(), {10, 12});
        form.SpinEdit1->SetValue(45);
        form.edit1->SetText(QStringLiteral("★"));
        form.Edit2->setText(QStringLiteral("題"));
        // Red is the low byte: 0x12 red, 0x34 green, 0x56 blue. Three different values would show
        // a swap of channels.
        form.Shape2->SetBrushColor(TColor(0x00563412u));
    }

    // The view holds a bitmap of the picture's size, and both the pixels
    // the export reads and those shown are the expected ones.
    void ExpectShown(const TPixels& expected)
    {
        auto* bitmap = dynamic_cast<TBitmap*>(form.Image1->Picture().Graphic());
        // An ASSERT here leaves this helper and not the test that called it, so the caller's later
        // checks still run.
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(form.Image1->size(), QSize(expected.width, expected.height));
        // Draws the widget as the user sees it. CanvasPixel reads what the export reads, and
        // comparing both finds a view that shows one picture and exports another.
        const QImage shown = form.Image1->grab().toImage();
        for (int y = 0; y < expected.height; ++y)
            for (int x = 0; x < expected.width; ++x) {
                const TColor want = expected.At(x, y);
                // ASSERT and not EXPECT, so a wrong picture gives one failure with its position
                // and not up to 360 * 270 = 97200 of them.
                ASSERT_EQ(form.Image1->CanvasPixel(x, y).Value(), want.Value()) << x << ", " << y;
                ASSERT_EQ(shown.pixelColor(x, y), ToQColor(want)) << x << ", " << y;
            }
    }

    // Declared before the form, so the dialog answers and the report hook exist before the window
    // does and are destroyed after it.
    window_test::TInteraction ui;
    QTemporaryDir dir;
    TForm1 form;
    QString openPath;
    QString savePath;
    std::function<void()> whileLoading;  // runs at the first pending-event pass after the dialog
    std::vector<std::string> messages;
    // One entry for each bar report or message box that came during a decode, in order; a true
    // entry means a second load could have been started.
    std::vector<bool> loadEnabledWhileDecoding;
};

enum class TBefore { Bitmap, Icon };
// Kept means the very object that was there before, not just an equal picture.
enum class TAfter { Decoded, Logo, Pattern, GifFirstFrame, Kept };
constexpr const char* kInvalid = "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞは有効ではありません.";

TEST_F(LoadTest, NameChoosesTheBranchAndEveryOutcomeLeavesTheWindowUsable)
{
    const TBytes notAJpeg = Logo();
    const std::string eof = "Premature end of JPEG file";
    const std::string bogus = "Bogus virtual array access";
    const struct Case {
        const char* file;             // in a fresh folder
        std::optional<TBytes> bytes;  // none: no such file
        TBefore before;
        TAfter after;
        std::vector<std::string> messages;  // the decoder's boxes
        const char* report;                 // default error report; %s the full name
    } cases[] = {
        {"photo.JPG", Photo(), TBefore::Bitmap, TAfter::Decoded, {}, nullptr},
        {"photo.jpg", Photo(), TBefore::Bitmap, TAfter::Decoded, {}, nullptr},
        {"over icon.jpg", Photo(), TBefore::Icon, TAfter::Decoded, {}, nullptr},
        // Every spelling of a JPEG's extension goes to the same decoder.
        {"photo.Jpg", Photo(), TBefore::Bitmap, TAfter::Decoded, {}, nullptr},
        {"photo.jpeg", Photo(), TBefore::Icon, TAfter::Decoded, {}, nullptr},
        {"photo.JFIF", Photo(), TBefore::Bitmap, TAfter::Decoded, {}, nullptr},
        {"photo.jpe", Photo(), TBefore::Bitmap, TAfter::Decoded, {}, nullptr},
        {"scan.pcx", Logo(), TBefore::Bitmap, TAfter::Kept, {}, "拡張子 .pcx の画像形式は処理できません."},
        {"no extension", Logo(), TBefore::Icon, TAfter::Kept, {}, "拡張子 . の画像形式は処理できません."},
        // The kinds that Qt's readers read, and damaged files of each.
        {"logo.png", OtherKind("png"), TBefore::Bitmap, TAfter::Pattern, {}, nullptr},
        {"logo.WEBP", OtherKind("webp"), TBefore::Icon, TAfter::Pattern, {}, nullptr},
        {"logo.tif", OtherKind("tiff"), TBefore::Bitmap, TAfter::Pattern, {}, nullptr},
        {"logo.tiff", OtherKind("tiff"), TBefore::Bitmap, TAfter::Pattern, {}, nullptr},
        {"two frames.gif", TwoFrameGif(), TBefore::Icon, TAfter::GifFirstFrame, {}, nullptr},
        {"cut.png", picfix::Cut(OtherKind("png"), 100), TBefore::Bitmap, TAfter::Kept, {}, kInvalid},
        {"cut.gif", picfix::Cut(TwoFrameGif(), 100), TBefore::Icon, TAfter::Kept, {}, kInvalid},
        {"damaged.webp", picfix::Damaged(OtherKind("webp")), TBefore::Bitmap, TAfter::Kept, {}, kInvalid},
        {"a bitmap.tiff", Logo(), TBefore::Icon, TAfter::Kept, {}, kInvalid},
        {"missing.png", std::nullopt, TBefore::Bitmap, TAfter::Kept, {}, "ﾌｧｲﾙ %s は開けません."},
        {"scans.jpg/page.bmp",
         Logo(),
         TBefore::Bitmap,
         TAfter::Kept,
         {"Not a JPEG file: starts with $42 $4d"},
         nullptr},
        {"logo.bmp", Logo(), TBefore::Bitmap, TAfter::Logo, {}, nullptr},
        {"LOGO.BMP", Logo(), TBefore::Icon, TAfter::Logo, {}, nullptr},
        {"size field past the end.bmp",
         LogoWithFileSizePastEnd(),
         TBefore::Bitmap,
         TAfter::Logo,
         {},
         nullptr},
        {"os2 header.bmp", LogoWithInfoSize(64), TBefore::Bitmap, TAfter::Logo, {}, nullptr},
        {"v3 header.bmp", LogoWithInfoSize(56), TBefore::Icon, TAfter::Logo, {}, nullptr},
        {"unknown header.bmp", LogoWithInfoSize(65), TBefore::Bitmap, TAfter::Kept, {}, kInvalid},
        // An empty file is a damaged picture, not a picture of no pixels.
        {"empty.bmp", TBytes{}, TBefore::Bitmap, TAfter::Kept, {}, kInvalid},
        {"empty.png", TBytes{}, TBefore::Icon, TAfter::Kept, {}, kInvalid},
        {"missing.jpg", std::nullopt, TBefore::Bitmap, TAfter::Kept, {}, "ﾌｧｲﾙ %s は開けません."},
        {"missing.bmp", std::nullopt, TBefore::Bitmap, TAfter::Kept, {}, "ﾌｧｲﾙ %s は開けません."},
        {"cut.jpg",
         JpegFixtures::CutOff(Photo(), Photo().size() / 2),
         TBefore::Bitmap,
         TAfter::Kept,
         {eof, bogus},
         nullptr},
        {"cut over icon.jpg",
         JpegFixtures::CutOff(Photo(), Photo().size() / 2),
         TBefore::Icon,
         TAfter::Kept,
         {eof, bogus},
         nullptr},
        {"empty.jpg", TBytes{}, TBefore::Bitmap, TAfter::Kept, {"Empty input file"}, nullptr},
        {"not a bitmap.bmp",
         Photo(),
         TBefore::Bitmap,
         TAfter::Kept,
         {},
         "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞは有効ではありません."},
    };
    const TPixels decoded = DjpegPixels(Photo());
    const TPixels logo = PatternPixels(21, 13);
    ChangeSettings();
    const TSettings settings = Settings();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = Path(c.file);
        if (c.bytes)
            Write(c.file, *c.bytes);
        if (c.before == TBefore::Icon)
            form.Image1->Picture().SetGraphic(MakeIcon());
        else
            form.Image1->Picture().SetGraphic(MakeBitmap(40, 30, TColor::FromRgb(0x20, 0x40, 0x60)));
        const TGraphic* before = form.Image1->Picture().Graphic();
        messages.clear();
        ui.reports.clear();
        loadEnabledWhileDecoding.clear();

        Load(path);

        EXPECT_EQ(messages, c.messages);
        const std::vector<std::string> reports =
            c.report ? std::vector<std::string>{FormatMessage(c.report, path.toStdString())}
                     : std::vector<std::string>{};
        EXPECT_EQ(ui.reports, reports);
        switch (c.after) {
            case TAfter::Decoded:
                ExpectShown(decoded);
                break;
            case TAfter::Logo:
                ExpectShown(logo);
                break;
            case TAfter::Pattern:
                ExpectShown(PixelsOf(picfix::Pattern(21, 13)));
                break;
            case TAfter::GifFirstFrame:
                ExpectShown(GifFirstFrame());
                break;
            case TAfter::Kept:
                EXPECT_EQ(form.Image1->Picture().Graphic(), before);
                EXPECT_EQ(form.Image1->size(), c.before == TBefore::Icon ? QSize(16, 16) : QSize(40, 30));
                break;
        }
        // One decode at a time: the button was off for the whole decode and
        // is back on, with the focus, whatever the outcome.
        const bool decoded = c.after == TAfter::Decoded || !c.messages.empty();
        EXPECT_EQ(loadEnabledWhileDecoding.empty(), !decoded);
        for (bool enabled : loadEnabledWhileDecoding)
            EXPECT_FALSE(enabled);
        EXPECT_TRUE(form.Button1->isEnabled());
        EXPECT_TRUE(form.Button1->hasFocus());
        EXPECT_EQ(form.IJGJpeg1->InputStream, nullptr);
        EXPECT_EQ(form.IJGJpeg1->OutputStream, nullptr);
        EXPECT_EQ(form.ProgressBar1->Position(), 0);
        ExpectSettings(settings);
    }
}

// The open dialog is a window of its own: while it is up the window is not
// active, and it becomes active again only during the decode, with the load
// button off. Afterwards the load button has the keys again: Space loads
// another picture, it does not save.
TEST_F(LoadTest, AfterALoadThroughTheDialogTheFocusIsBackOnTheLoadButton)
{
    Write("photo.jpg", Photo());
    form.Button1->setFocus();
    std::vector<QString> titles;
    QWidget dialogWindow;
    ui.AnswerDialogs([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        titles.push_back(files.windowTitle());
        if (titles.size() > 1) {
            files.reject();
            return files.result();
        }
        // The dialog's window takes the activation, and leaves it off the
        // main window as it closes.
        dialogWindow.show();
        window_test::ShowActive(&dialogWindow);
        EXPECT_FALSE(form.isActiveWindow());
        QTimer::singleShot(0, &form, whileLoading);
        files.selectFile(Path("photo.jpg"));
        static_cast<QDialog&>(files).accept();
        return files.result();
    });
    bool activatedWhileDecoding = false;
    whileLoading = [&] {
        activatedWhileDecoding = form.IJGJpeg1->Decoding();
        dialogWindow.hide();
        window_test::ShowActive(&form);
    };
    QTest::keyClick(form.Button1, Qt::Key_Space);
    ASSERT_EQ(titles.size(), 1u);
    ExpectShown(DjpegPixels(Photo()));
    EXPECT_TRUE(activatedWhileDecoding);

    window_test::ShowActive(&form);
    EXPECT_EQ(QApplication::focusWidget(), form.Button1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1], QStringLiteral("Open"));
    EXPECT_TRUE(ui.reports.empty());
}

TEST_F(LoadTest, CancelChangesNothingNotEvenTheBar)
{
    form.Image1->Picture().SetGraphic(MakeBitmap(40, 30, clWhite));
    const TGraphic* before = form.Image1->Picture().Graphic();
    // Values other than the start values 100 and 0, set before the counter is connected, so only
    // changes made by the load are counted.
    form.ProgressBar1->SetMax(77);
    form.ProgressBar1->SetPosition(5);
    int barChanges = 0;
    QObject::connect(form.ProgressBar1, &TProgressBar::Changed, &form, [&] { ++barChanges; });
    const TSettings settings = Settings();

    Load(QString());

    EXPECT_EQ(ui.dialogs, 1);
    EXPECT_TRUE(ui.reports.empty());
    // The count also finds a bar that was reset and then put back, which the two comparisons below
    // would miss.
    EXPECT_EQ(barChanges, 0);
    EXPECT_EQ(form.ProgressBar1->Max(), 77);
    EXPECT_EQ(form.ProgressBar1->Position(), 5);
    EXPECT_EQ(form.Image1->Picture().Graphic(), before);
    ExpectSettings(settings);
}

TEST_F(LoadTest, IconIsShownButCannotBeExported)
{
    Write("app.ico", bmpfix::IconFile());
    Load(Path("app.ico"));
    ASSERT_NE(dynamic_cast<TIcon*>(form.Image1->Picture().Graphic()), nullptr);
    EXPECT_EQ(form.Image1->size(), QSize(16, 16));
    // One pixel off the diagonal is enough to tell a shown icon from a blank, mirrored or flipped
    // one.
    EXPECT_EQ(form.Image1->grab().toImage().pixelColor(5, 9),
              ToQColor(FromRrggbb(bmpfix::PatternColor(5, 9))));
    EXPECT_TRUE(ui.reports.empty());

    savePath = Path("page.htm");
    Click(form.Button2, {40, 16});
    // The export fails for want of a bitmap before it asks for a name. That is why one dialog is
    // counted in all and why the file named in savePath must not exist.
    EXPECT_EQ(ui.reports, std::vector<std::string>{std::string(Messages::NoBitmap) + "."});
    EXPECT_EQ(ui.dialogs, 1);  // the open dialog only
    EXPECT_FALSE(QFile::exists(savePath));
}

TEST_F(LoadTest, APictureLargerThanTheMemoryGivesTheMemoryMessageAndKeepsThePicture)
{
    // 2000 x 2000 pixels want 16 MB; the file holds a few kilobytes.
    QImage large(2000, 2000, QImage::Format_RGB32);
    // A single colour packs very small, so the size of the file gives no hint of the memory its
    // pixels need.
    large.fill(Qt::darkCyan);
    Write("large.png", picfix::Encode(large, "png"));
    form.Image1->Picture().SetGraphic(MakeBitmap(40, 30, clWhite));
    const TGraphic* before = form.Image1->Picture().Graphic();
    // 8 MB, about half of the 2000 * 2000 * 4 = 16,000,000 bytes the pixels take, and far more
    // than the file.
    MemoryGuard::SetAvailableOverride(8u << 20);

    Load(Path("large.png"));

    EXPECT_EQ(ui.reports, std::vector<std::string>{std::string(Messages::OutOfMemory) + "."});
    EXPECT_EQ(form.Image1->Picture().Graphic(), before);
    EXPECT_EQ(form.Image1->size(), QSize(40, 30));
    // With the memory there, the same file loads.
    MemoryGuard::SetAvailableOverride(std::nullopt);
    ui.reports.clear();
    // Loading the same file in the same window also shows that the refusal left nothing behind
    // that blocks the next load.
    Load(Path("large.png"));
    EXPECT_TRUE(ui.reports.empty());
    EXPECT_EQ(form.Image1->size(), QSize(2000, 2000));
}

TEST_F(LoadTest, ExportDuringADecodeReadsThePictureStillShownAndASecondLoadIsRefused)
{
    Write("photo.jpg", Photo());
    form.Image1->Picture().SetGraphic(MakeBitmap(100, 100, TColor::FromRgb(0x10, 0x80, 0xF0)));
    savePath = Path("page.htm");
    // Stays false if the callback does not run or runs after the decode. The checks inside it
    // would then prove nothing, so this is tested after the load.
    bool ranWhileDecoding = false;
    whileLoading = [&] {
        ranWhileDecoding = form.IJGJpeg1->Decoding();
        // The open dialog of the running load is already counted, so the clicks are judged by the
        // difference: none for the load button, one for the save dialog.
        const int dialogs = ui.dialogs;
        Click(form.Button1, {40, 16});
        EXPECT_EQ(ui.dialogs, dialogs);  // no second open dialog
        Click(form.Button2, {40, 16});
        EXPECT_EQ(ui.dialogs, dialogs + 1);
    };

    Load(Path("photo.jpg"));

    EXPECT_TRUE(ranWhileDecoding);
    EXPECT_TRUE(ui.reports.empty());
    // The old bitmap as a reader. The frame covers 48 to 79 and 24 to 55, inside the 100 x 100
    // picture, so every cell has the old colour and a single decoded pixel would change the page.
    const TReadPixel old = [](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < 100 && y < 100 ? TColor::FromRgb(0x10, 0x80, 0xF0) : TColor::Invalid();
    };
    // The start values of the window: frame at (48, 24), 32 cells a side, the glyph ● as its two
    // bytes in code page 932, no title, white background.
    EXPECT_EQ(ReadWhole(savePath), Page(BuildTextArtPage(old, 48, 24, 32, "\x81\x9C", "", clWhite)));
    // The decode went on to its end afterwards.
    ExpectShown(DjpegPixels(Photo()));
    // Both the export and the decode moved the bar, and the later of the two has to leave it at 0.
    EXPECT_EQ(form.ProgressBar1->Position(), 0);
}

TEST_F(LoadTest, MemoryRunningOutWhileTheViewReadsTheDecodedPictureKeepsTheIcon)
{
    Write("photo.jpg", Photo());
    form.Image1->Picture().SetGraphic(MakeIcon());
    const TGraphic* before = form.Image1->Picture().Graphic();
    // Too little for the picture: the decoder's memory check refuses it
    // before the first row. That check asks for what the view's read will
    // need as well, and for a 24-bit photograph the read takes the decoder's
    // BMP over and asks for nothing more, so this check, not the read, is
    // where memory runs out for it.
    MemoryGuard::SetAvailableOverride(1024);

    Load(Path("photo.jpg"));

    EXPECT_EQ(ui.reports, std::vector<std::string>{std::string(Messages::OutOfMemory) + "."});
    // Running out of memory goes to the default report like other errors of the load, not to one
    // of the decoder's own boxes.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(form.Image1->Picture().Graphic(), before);
    EXPECT_EQ(form.Image1->size(), QSize(16, 16));
    EXPECT_TRUE(form.Button1->isEnabled());
    // The failure leaves the decode by an exception path, and the streams, the button and the bar
    // have to be put back there just as after a decode that ends normally.
    EXPECT_EQ(form.IJGJpeg1->InputStream, nullptr);
    EXPECT_EQ(form.IJGJpeg1->OutputStream, nullptr);
    EXPECT_EQ(form.ProgressBar1->Position(), 0);

    // The next load works.
    MemoryGuard::SetAvailableOverride(std::nullopt);
    ui.reports.clear();
    Load(Path("photo.jpg"));
    EXPECT_TRUE(ui.reports.empty());
    ExpectShown(DjpegPixels(Photo()));
}

TEST_F(LoadTest, FromPictureToPageTheCellsAreTheDecodedPixelsUnderTheFrame)
{
    Write("photo.jpg", Photo());
    Load(Path("photo.jpg"));
    ASSERT_TRUE(ui.reports.empty());
    // The frame then covers columns 150 to 189 and rows 100 to 139, wholly inside the 360 x 270
    // photograph, so every one of the 40 * 40 = 1600 cells has a decoded pixel under it.
    Click(form.ScrollBox1->Contents(), {150, 100});
    form.SpinEdit1->SetValue(40);
    form.Edit2->setText(QStringLiteral("写真"));
    savePath = Path("page.htm");
    Click(form.Button2, {40, 16});

    const TPixels photo = DjpegPixels(Photo());
    const TReadPixel pixels = [&](int32_t x, int32_t y) { return photo.At(x, y); };
    const std::string page = ReadWhole(savePath);
    // The title's four bytes are 写真 in code page 932, the encoding the page is written in.
    EXPECT_EQ(page, Page(BuildTextArtPage(pixels, 150, 100, 40, "\x81\x9C", "\x8E\xCA\x90\x5E", clWhite)));
    // The photograph gives many colour runs.
    size_t runs = 0;
    // Counts the opening tags, one for each run of cells of equal colour. More than 100 of them
    // show that the comparison above was not made between two pages of a single colour.
    for (size_t at = page.find("<font color="); at != std::string::npos;
         at = page.find("<font color=", at + 1))
        ++runs;
    EXPECT_GT(runs, 100u);
}

// A photo stored on its side with the tag for a quarter turn clockwise:
// the view shows it upright, and the page reads the upright pixels.
TEST_F(LoadTest, APhotoWithAnOrientationTagIsShownAndExportedUpright)
{
    const TBytes jpeg = ExifFixtures::JpegWithApp1(ExifFixtures::ExifBlock({.orientation = 6}),
                                                   {.width = 360, .height = 270, .quality = 85});
    Write("turned.jpg", jpeg);
    Load(Path("turned.jpg"));
    ASSERT_TRUE(ui.reports.empty());
    ASSERT_TRUE(messages.empty());

    // djpeg pays no heed to the orientation tag and gives the pixels as stored, 360 x 270, so the
    // turn has to be done here.
    const TPixels stored = DjpegPixels(jpeg);
    TPixels upright{stored.height, stored.width, {}};
    // A quarter turn clockwise: upright (u, v) comes from stored (v, 269 - u). The upright top
    // left corner (0, 0) is stored (0, 269), the bottom left, and the top right corner (269, 0) is
    // stored (0, 0).
    for (int v = 0; v < upright.height; ++v)
        for (int u = 0; u < upright.width; ++u)
            upright.colors.push_back(stored.At(v, stored.height - 1 - u));
    ExpectShown(upright);
    EXPECT_EQ(form.ProgressBar1->Position(), 0);

    Click(form.ScrollBox1->Contents(), {100, 150});
    form.SpinEdit1->SetValue(40);
    savePath = Path("page.htm");
    Click(form.Button2, {40, 16});
    const TReadPixel pixels = [&](int32_t x, int32_t y) { return upright.At(x, y); };
    EXPECT_EQ(ReadWhole(savePath), Page(BuildTextArtPage(pixels, 100, 150, 40, "\x81\x9C", "", clWhite)));

    // Cells of 3 x 3 pixels read the upright rows as well, the frame now
    // reaching past the picture's right edge.
    form.PixelsPerCellEdit->SetValue(3);
    // 40 cells of 3 pixels cover 120 pixels, so the frame runs from column 200 to 319 while the
    // upright picture ends at 269. The export that follows writes over the same page.htm.
    Click(form.ScrollBox1->Contents(), {200, 10});
    Click(form.Button2, {40, 16});
    std::vector<uint8_t> bgr;
    for (const TColor c : upright.colors)
        bgr.insert(bgr.end(), {c.Blue(), c.Green(), c.Red()});
    // The rows are packed without padding, so the stride is 270 * 3 = 810 bytes and not the 812 a
    // BMP would have. The bytes go in as blue, green, red.
    const TStridedRows rows{bgr.data(), ptrdiff_t(upright.width) * 3};
    const TCellFrame frame{200, 10, 40, 3};
    const TPixelRows pictureRows = rows.Rows(upright.width, upright.height, 3);
    TCellGrid grid(pictureRows, frame);
    // Origin and cell count are passed as for single pixels; only the reader differs, since the
    // grid answers for whole cells.
    EXPECT_EQ(ReadWhole(savePath),
              Page(BuildTextArtPage(grid.ReadPixel(), 200, 10, 40, "\x81\x9C", "", clWhite)));
}

// A close requested while a picture is decoded ends the program once the
// decode and the load have returned.
TEST(LoadCloseTest, CloseDuringADecodeWaitsForTheLoadToReturn)
{
    if (!JpegFixtures::HaveDjpeg())
        GTEST_SKIP() << "djpeg not found";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    JpegFixtures::WriteFile(path.toStdString(), Photo());
    const TPixels decoded = DjpegPixels(Photo());

    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "exit button");
        window_test::TInteraction ui;
        TForm1 form;
        window_test::ShowActive(&form);
        std::vector<std::string> events;
        ui.AnswerDialogs([&](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            QTimer::singleShot(0, &form, [&] {
                events.push_back(form.IJGJpeg1->Decoding() ? "close while decoding" : "close");
                if (closeBox) {
                    QCloseEvent close;
                    QCoreApplication::sendEvent(form.windowHandle(), &close);
                } else {
                    Click(form.Button3, {40, 16});
                }
                events.push_back(form.isVisible() ? "still shown" : "hidden");
            });
            files.selectFile(path);
            static_cast<QDialog&>(files).accept();
            return files.result();
        });
        QTimer::singleShot(0, &form, [&] {
            Click(form.Button1, {40, 16});
            events.push_back("load returned");
        });
        QTimer::singleShot(window_test::WaitMs, &form, [] { QCoreApplication::exit(1); });

        EXPECT_EQ(QApplication::exec(), 0);

        EXPECT_EQ(events, (std::vector<std::string>{"close while decoding", "hidden", "load returned"}));
        EXPECT_TRUE(ui.reports.empty());
        auto* bitmap = dynamic_cast<TBitmap*>(form.Image1->Picture().Graphic());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(QSize(bitmap->Width(), bitmap->Height()), QSize(decoded.width, decoded.height));
        EXPECT_EQ(bitmap->Pixel(7, 5).Value(), decoded.At(7, 5).Value());
        EXPECT_TRUE(form.Button1->isEnabled());
    }
}

}  // namespace
