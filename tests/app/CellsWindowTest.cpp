// The window's cells of several pixels: the pixels-per-cell spinner, the
// whole-picture button and the pages saved at K above 1.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdint>
#include <memory>
#include <vector>

#include "BmpFixtures.h"
#include "JpegFixtures.h"
#include "WindowFixture.h"
#include "WindowTest.h"
#include "app/MainWindow.h"
#include "engine/CellAverage.h"
#include "engine/TextArtPage.h"
#include "platform/ComboBox.h"
#include "engine/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/ProgressBar.h"
#include "platform/ScrollBox.h"
#include "platform/Shape.h"
#include "platform/SpinEdit.h"
#include "engine/Streams.h"

namespace {

using window_test::Click;

const std::string Glyph = "\x81\x9C";  // "●" in code page 932

using TPixelFn = std::function<TColor(int x, int y)>;

// Every pixel different, with detail at every scale.
TColor Busy(int x, int y)
{
    return TColor::FromRgb(uint8_t(x * 37 + y * 11), uint8_t(x * x + 3 * y), uint8_t((x ^ y) * 29 + 7));
}

TColor Checkerboard(int x, int y)
{
    return (x + y) % 2 == 0 ? clBlack : clWhite;
}

// The same pixels twice: as the view's bitmap, in one of the two forms it
// keeps them, and as plain rows of blue, green, red bytes of the test's own
// from which the expected page is built.
struct TTestPicture {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> bytes;
    TStridedRows strided;

    TTestPicture(int32_t w, int32_t h, const TPixelFn& pixel) : width(w), height(h), bytes(size_t(w) * h * 3)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const TColor c = pixel(x, y);
                uint8_t* p = &bytes[(size_t(y) * w + x) * 3];
                p[0] = c.Blue();
                p[1] = c.Green();
                p[2] = c.Red();
            }
        strided = {bytes.data(), ptrdiff_t(w) * 3};
    }
    TTestPicture(const TTestPicture&) = delete;

    std::unique_ptr<TBitmap> Bitmap(QImage::Format format) const
    {
        QImage image(width, height, format);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = &bytes[(size_t(y) * width + x) * 3];
                image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
            }
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetImage(image);
        EXPECT_EQ(bitmap->Image().format(), format);
        return bitmap;
    }

    // The page of the frame's cells, averaged by the cell grid.
    std::string Page(const TCellFrame& frame, const std::string& glyph) const
    {
        const TPixelRows rows = strided.Rows(width, height, 3);
        TCellGrid grid(rows, frame);
        const TTextArtPage page =
            BuildTextArtPage(grid.ReadPixel(), frame.X0, frame.Y0, frame.N, glyph, "", clWhite);
        std::string text = page.Header;
        for (const std::string& line : page.Lines)
            text += line;
        return text + page.Footer;
    }
};

class CellsWindowTest : public TWindowFixture {
protected:
    // Types the text into a spinner, as a user replaces its text.
    void Retype(TSpinEdit* spinner, const QString& keys)
    {
        spinner->setFocus(Qt::MouseFocusReason);
        spinner->selectAll();
        QTest::keyClick(spinner, Qt::Key_Delete);
        QTest::keyClicks(spinner, keys);
    }
    // Sets N and K as a user does: typed, then the focus moves on.
    void SetCells(int n, int k)
    {
        Retype(form.SpinEdit1, QString::number(n));
        Retype(form.PixelsPerCellEdit, QString::number(k));
        Click(form.Edit2, {5, 5});
        ASSERT_EQ(form.SpinEdit1->Value(), n);
        ASSERT_EQ(form.PixelsPerCellEdit->Value(), k);
    }
    // The frame's top-left on the picture pixel, as a press there puts it
    // (a large frame may cover the point in the view).
    void PlaceFrame(QPoint origin)
    {
        ScrollTo(0, 0);
        form.Image1MouseDown(form.Image1, TMouseButton::mbLeft, 0, origin.x(), origin.y());
        ASSERT_EQ(Origin(), origin);
    }
};

TEST_F(CellsWindowTest, NewControlsStartInTheirColumnAndOverlapNothing)
{
    // Their places are in MainWindowTest's table of the start places.
    EXPECT_EQ(form.WholePictureButton->text(), QStringLiteral("全体"));
    EXPECT_EQ(form.PixelsPerCellEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(form.PixelsPerCellEdit->MinValue(), 1);
    EXPECT_EQ(form.PixelsPerCellEdit->MaxValue(), 2046);
    EXPECT_EQ(form.PixelsPerCellEdit->maxLength(), 4);
    EXPECT_EQ(form.Shape1->size(), QSize(32, 32));

    // Every control of the window (the page's row below included) lies
    // inside it, clear of the others, with room to spare on the right as on
    // the left.
    std::vector<QWidget*> controls;
    for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            controls.push_back(child);
    // 文字列, 見た目の色, 上限 KB, two captions, ?, 画像で保存 with its scale and
    // caption, 字形を選ぶ with its caption, マスの背景色 and アニメーション.
    ASSERT_EQ(controls.size(), 35u);
    for (size_t i = 0; i < controls.size(); ++i) {
        const QRect bounds = controls[i]->geometry();
        EXPECT_TRUE(form.rect().adjusted(8, 8, -8, -8).contains(bounds))
            << controls[i]->metaObject()->className();
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(bounds.intersects(controls[j]->geometry()))
                << controls[i]->metaObject()->className() << " and "
                << controls[j]->metaObject()->className();
    }
}

TEST_F(CellsWindowTest, TheSpinnerSizesTheFrameToNTimesKAndKeepsItsCorner)
{
    Click(Viewport(), {10, 20});
    const struct {
        int n, k;
        int side;
    } cases[] = {{32, 1, 32}, {32, 2, 64}, {99, 3, 297}, {40, 10, 400}, {33, 1, 33}};
    for (const auto& c : cases) {
        SetCells(c.n, c.k);
        EXPECT_EQ(form.Shape1->size(), QSize(c.side, c.side)) << c.n << " x " << c.k;
        EXPECT_EQ(Origin(), QPoint(10, 20));
    }

    // While K is typed the frame follows it; leaving puts K back in range.
    SetCells(32, 1);
    Retype(form.PixelsPerCellEdit, "0");
    EXPECT_EQ(form.Shape1->size(), QSize(0, 0));
    Retype(form.PixelsPerCellEdit, "5");
    EXPECT_EQ(form.Shape1->size(), QSize(160, 160));
    Retype(form.PixelsPerCellEdit, "9999");
    Click(form.Edit2, {5, 5});
    EXPECT_EQ(form.PixelsPerCellEdit->text(), QStringLiteral("2046"));
    EXPECT_EQ(form.Shape1->size(), QSize(32 * 2046, 32 * 2046));
    Click(form.PixelsPerCellEdit->UpButton(), {5, 3});
    EXPECT_EQ(form.PixelsPerCellEdit->text(), QStringLiteral("2046"));
    Retype(form.PixelsPerCellEdit, "2");
    Click(form.PixelsPerCellEdit->DownButton(), {5, 3});
    Click(form.PixelsPerCellEdit->DownButton(), {5, 3});
    EXPECT_EQ(form.PixelsPerCellEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(form.Shape1->size(), QSize(32, 32));
    // An empty text reads as 1.
    Retype(form.PixelsPerCellEdit, "");
    EXPECT_EQ(form.Shape1->size(), QSize(32, 32));
    // The cell count at K 3 gives N x 3.
    Retype(form.PixelsPerCellEdit, "3");
    Retype(form.SpinEdit1, "5");
    EXPECT_EQ(form.Shape1->size(), QSize(15, 15));
    Click(form.Edit2, {5, 5});
    EXPECT_EQ(form.Shape1->size(), QSize(96, 96));
}

TEST_F(CellsWindowTest, WholePictureSetsKAndTheOriginOfTheLargestCentredSquare)
{
    const struct {
        const char* name;
        int w, h;  // 0 x 0: no picture
        int n;
        QPoint scroll;
        int k;
        QPoint origin;
    } cases[] = {
        {"square", 640, 640, 32, {0, 0}, 20, {0, 0}},
        {"square, scrolled", 650, 650, 32, {100, 200}, 20, {5, 5}},
        {"landscape", 700, 400, 32, {0, 0}, 12, {158, 8}},
        {"landscape, scrolled", 700, 400, 32, {300, 90}, 12, {158, 8}},
        {"portrait", 300, 650, 40, {0, 0}, 7, {10, 185}},
        {"portrait, scrolled to the end", 300, 650, 40, {0, -1}, 7, {10, 185}},
        {"smaller than N", 20, 10, 32, {0, 0}, 1, {-6, -11}},
        {"no picture: the 256 x 256 view", 0, 0, 32, {0, 0}, 8, {0, 0}},
        {"no picture, 99 cells", 0, 0, 99, {0, 0}, 2, {29, 29}},
    };
    for (const auto& c : cases) {
        TForm1 window;
        window_test::ShowActive(&window);
        if (c.w > 0) {
            auto bitmap = std::make_unique<TBitmap>();
            bitmap->SetSize(c.w, c.h, clWhite);
            window.Image1->Picture().SetGraphic(std::move(bitmap));
        }
        window.SpinEdit1->SetValue(c.n);
        // -1: scrolled to the end.
        TScrollBox& box = *window.ScrollBox1;
        const QPoint scrollTo(c.scroll.x() < 0 ? box.HorzScrollBar().Maximum() : c.scroll.x(),
                              c.scroll.y() < 0 ? box.VertScrollBar().Maximum() : c.scroll.y());
        box.HorzScrollBar().SetPosition(scrollTo.x());
        box.VertScrollBar().SetPosition(scrollTo.y());
        ASSERT_EQ(QPoint(box.HorzScrollBar().Position(), box.VertScrollBar().Position()), scrollTo) << c.name;
        ASSERT_TRUE(c.scroll.y() >= 0 || scrollTo.y() > 0) << c.name;

        Click(window.WholePictureButton, {40, 16});
        // With a picture the view then fits it (WindowGrowsTest), so the
        // frame is read in picture pixels.
        EXPECT_EQ(window.PixelsPerCellEdit->text(), QString::number(c.k)) << c.name;
        const int32_t side = TViewMapping{0, 0, window.Zoom()}.ViewLength(c.n * c.k);
        EXPECT_EQ(window.Shape1->size(), QSize(side, side)) << c.name;
        EXPECT_EQ(QPoint(window.FrameOriginX(), window.FrameOriginY()), c.origin) << c.name;
        EXPECT_EQ(window.Image1->Picture().Graphic() != nullptr, c.w > 0) << c.name;
    }
}

TEST_F(CellsWindowTest, WholePictureTakesTheCellCountPutBackIntoRange)
{
    ShowPlain(600, 500);
    Retype(form.SpinEdit1, "7");  // put back to 32 by the click
    Click(form.WholePictureButton, {40, 16});
    EXPECT_EQ(form.SpinEdit1->text(), QStringLiteral("32"));
    EXPECT_EQ(form.PixelsPerCellEdit->text(), QStringLiteral("15"));
    // In picture pixels: the view now fits the picture.
    EXPECT_EQ(QPoint(form.FrameOriginX(), form.FrameOriginY()), QPoint(60, 10));
    // A frame placed elsewhere comes back with a second click.
    Click(Viewport(), {3, 4});
    Click(form.WholePictureButton, {40, 16});
    EXPECT_EQ(QPoint(form.FrameOriginX(), form.FrameOriginY()), QPoint(60, 10));
    EXPECT_EQ(form.Shape1->width(), (TViewMapping{0, 0, form.Zoom()}.ViewLength(480)));
}

TEST_F(CellsWindowTest, PageAtKAboveOneIsTheCellGridsPageInBothBitmapForms)
{
    const TTestPicture picture(300, 260, Busy);
    const struct {
        const char* name;
        QImage::Format format;
        int n, k;
        QPoint origin;
    } cases[] = {
        {"32-bit, inside", QImage::Format_RGB32, 32, 3, {50, 40}},
        {"24-bit, inside", QImage::Format_BGR888, 32, 3, {50, 40}},
        {"32-bit, over the right and bottom edges", QImage::Format_RGB32, 40, 7, {100, 70}},
        {"24-bit, over the right and bottom edges", QImage::Format_BGR888, 33, 5, {250, 230}},
        {"24-bit, whole picture", QImage::Format_BGR888, 99, 2, {51, 31}},
    };
    for (const auto& c : cases) {
        Show(picture.Bitmap(c.format));
        SetCells(c.n, c.k);
        PlaceFrame(c.origin);
        const std::string file = ExportToFile();
        EXPECT_EQ(file, picture.Page({c.origin.x(), c.origin.y(), c.n, c.k}, Glyph)) << c.name;
        EXPECT_EQ(form.ProgressBar1->Max(), c.n);
        EXPECT_EQ(form.ProgressBar1->Position(), 0);
    }
    // The frame off the picture to the left and above, placed by a drag.
    Show(picture.Bitmap(QImage::Format_BGR888));
    SetCells(32, 4);
    PlaceFrame({20, 30});
    const QPoint grab = form.Shape1->mapTo(&form, QPoint(2, 2));
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, grab);
    QTest::mouseMove(form.windowHandle(), grab - QPoint(50, 90));
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, grab - QPoint(50, 90));
    ASSERT_EQ(Origin(), QPoint(-30, -60));
    EXPECT_EQ(ExportToFile(), picture.Page({-30, -60, 32, 4}, Glyph));
}

// The BMP that the JPEG decoder hands over (24-bit rows stored bottom-up),
// taken over as the load takes it: the bitmap keeps the rows where they are,
// bottom row first. The cells must read the picture's rows top first
// however the bitmap keeps them.
TEST_F(CellsWindowTest, PageAtKAboveOneOfADecodedPictureReadsItsRowsTopFirst)
{
    const int w = 150, h = 90;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromMemoryStream(*JpegFixtures::ToStream(bmpfix::DecoderBmp(w, h, 24)));
    ASSERT_TRUE(bitmap->BottomUp());
    Show(std::move(bitmap));
    const TTestPicture picture(w, h, [](int x, int y) {
        const uint32_t c = bmpfix::PatternColor(x, y);
        return TColor::FromRgb(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
    });
    SetCells(32, 3);
    PlaceFrame({20, -4});
    EXPECT_EQ(ExportToFile(), picture.Page({20, -4, 32, 3}, Glyph));
}

TEST_F(CellsWindowTest, CheckerboardAveragesToTheGreyTheEyeSees)
{
    const TTestPicture picture(64, 64, Checkerboard);
    Show(picture.Bitmap(QImage::Format_BGR888));
    SetCells(32, 2);
    Click(Viewport(), {0, 0});
    std::string expected =
        "<HTML>\r\n"
        "<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
        "<TITLE></TITLE>\r\n<BODY BGCOLOR=\"#FFFFFF\">\r\n<CENTER>\r\n<FONT SIZE=\"1\">\r\n"
        "<font color=\"#BCBCBC\">";
    for (int row = 0; row < 32; ++row) {
        for (int cell = 0; cell < 32; ++cell)
            expected += Glyph;
        expected += "<BR>\r\n";
    }
    expected += "</font></FONT></CENTER></BODY></HTML>\r\n";
    EXPECT_EQ(ExportToFile(), expected);
}

TEST_F(CellsWindowTest, WithoutAPictureEveryKReadsTheWhiteViewAndKeepsIt)
{
    SetCells(32, 3);
    Click(Viewport(), {200, 10});
    const std::string file = ExportToFile();
    const TTestPicture white(256, 256, [](int, int) { return clWhite; });
    EXPECT_EQ(file, white.Page({200, 10, 32, 3}, Glyph));
    EXPECT_NE(file.find("<font color=\"#FFFFFF\">"), std::string::npos);
    EXPECT_NE(file.find("</font><font color=\"#000000\">"), std::string::npos);
    // The cell over the view's edge: two columns white, one black beyond.
    EXPECT_NE(file.find("</font><font color=\"#D5D5D5\">"), std::string::npos);

    auto* bitmap = dynamic_cast<TBitmap*>(form.Image1->Picture().Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(QSize(bitmap->Width(), bitmap->Height()), QSize(256, 256));
    EXPECT_EQ(form.Image1->grab().toImage().pixelColor(10, 200), QColor(Qt::white));
}

TEST_F(CellsWindowTest, APictureThatIsNoBitmapGivesTheSameErrorAtEveryK)
{
    for (int k : {1, 2, 17}) {
        Show(std::make_unique<TIcon>());
        SetCells(40, k);
        ui.reports.clear();
        Click(form.Button2, {40, 16});
        EXPECT_EQ(ui.dialogs, 0) << k;
        ASSERT_EQ(ui.reports.size(), 1u) << k;
        EXPECT_EQ(ui.reports[0], std::string(Messages::NoBitmap) + ".");
        EXPECT_EQ(form.ProgressBar1->Max(), 40);
        EXPECT_EQ(form.ProgressBar1->Position(), 0);
        EXPECT_NE(dynamic_cast<TIcon*>(form.Image1->Picture().Graphic()), nullptr);
    }
}

}  // namespace
