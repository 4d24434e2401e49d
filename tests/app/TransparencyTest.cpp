// A picture with transparency in the window: the view shows a checkerboard
// through its transparent pixels, and every page made from it (the save,
// the copy, the preview) takes each pixel laid over the page's background
// before the cells are built or averaged.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include "PictureFixtures.h"
#include "WindowFixture.h"
#include "engine/CellAverage.h"
#include "export/PagePreview.h"
#include "export/PageText.h"
#include "engine/TextArtPage.h"
#include "platform/SpinEdit.h"
#include "platform/QtColor.h"
#include "app/PreviewWindow.h"

namespace {

// The picture's top-left 4 x 2 pixels; the rest of its 20 x 10 is fully
// transparent (in colours that must not show).
const QRgb kCorner[2][4] = {
    {qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 0), qRgba(255, 255, 255, 128), qRgba(0, 0, 0, 64)},
    {qRgba(10, 200, 30, 255), qRgba(200, 100, 50, 191), qRgba(0, 0, 255, 1), qRgba(255, 0, 0, 254)},
};
// The same over #204060, worked out by hand: (c·a + b·(255 − a)) / 255 per
// channel, rounded.
constexpr uint32_t kBackground = 0x204060;
const uint32_t kCornerOver[2][4] = {
    {0xFF0000, 0x204060, 0x90A0B0, 0x183048},
    {0x0AC81E, 0x9E5B3E, 0x204061, 0xFE0000},
};
constexpr int kWidth = 20;
constexpr int kHeight = 10;

TColor FromRrggbb(uint32_t rgb)
{
    return TColor::FromRgb(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

QImage Picture()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, x < 4 && y < 2 ? kCorner[y][x] : qRgba(x * 10, y * 20, 77, 0));
    return image;
}

// The picture as the page sees it: opaque, over the background.
QImage PictureOverBackground()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, 0xFF000000u | (x < 4 && y < 2 ? kCornerOver[y][x] : kBackground));
    return image;
}

std::string Bytes(const TTextArtPage& page)
{
    std::string s = page.Header;
    for (const std::string& line : page.Lines)
        s += line;
    return s + page.Footer;
}

class TransparencyTest : public TWindowFixture {
protected:
    void SetUp() override
    {
        TWindowFixture::SetUp();
        const std::string path = dir.filePath(QStringLiteral("logo.png")).toStdString();
        picfix::WriteFile(path, picfix::Encode(Picture(), "png"));
        form.OpenPicture(path);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return form.Image1->Picture().Width() == kWidth; }, window_test::WaitMs));
        ASSERT_TRUE(ui.reports.empty());
    }

    window_test::TInteraction ui;
};

TEST_F(TransparencyTest, EveryPageTakesThePixelsOverTheBackgroundBeforeAveraging)
{
    const TColor background = FromRrggbb(kBackground);
    form.Shape2->SetBrushColor(background);
    form.Shape1->SetLeft(0);
    form.Shape1->SetTop(0);
    window_test::Click(form.PreviewButton, {40, 16});
    const QImage over = PictureOverBackground();
    const TStridedRows strided{over.constScanLine(0), over.bytesPerLine()};
    const TPixelRows rows = strided.Rows(kWidth, kHeight, 4);
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        form.PixelsPerCellEdit->SetValue(k);
        // Cell (x, y) is the K x K block at (x·K, y·K) of the picture over
        // the background: at K 1 the hand-made colours themselves.
        const TReadPixel expected = [&](int32_t x, int32_t y) {
            if (k == 1)
                return x < kWidth && y < kHeight ? FromQColor(over.pixelColor(x, y)) : TColor::Invalid();
            return AverageBlock(rows, x * k, y * k, k);
        };
        if (k == 1)
            EXPECT_EQ(expected(2, 0), TColor::FromRgb(0x90, 0xA0, 0xB0));
        const TTextArtPage page = BuildTextArtPage(expected, 0, 0, 32, "\x81\x9C", "", background);

        EXPECT_TRUE(ExportToFile() == Bytes(page));
        window_test::Click(form.CopyPageButton, {40, 16});
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->text(), PageClipboardText(page));
        QCoreApplication::processEvents();
        const TPagePreview& shown = form.Preview->Page();
        ASSERT_EQ(shown.N, 32);
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 32; ++j)
                ASSERT_EQ(shown.Cell(j, i), ResolveColor(expected(j, i))) << j << ", " << i;
    }
    EXPECT_TRUE(ui.reports.empty());
}

TEST_F(TransparencyTest, TheViewShowsACheckerboardThroughTransparentPixelsOnly)
{
    const QImage shown = form.Image1->grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0), 0xFFFF0000u);  // opaque: the pixel
    EXPECT_EQ(shown.pixel(0, 1), 0xFF0AC81Eu);
    EXPECT_EQ(shown.pixel(1, 0), 0xFFFFFFFFu);  // transparent: the checkerboard's white
    EXPECT_EQ(shown.pixel(9, 1), 0xFFCCCCCCu);  // and its grey
    EXPECT_EQ(shown.pixel(17, 1), 0xFFFFFFFFu);
    EXPECT_EQ(shown.pixel(17, 9), 0xFFCCCCCCu);
    // Half opaque white over the white square.
    EXPECT_EQ(shown.pixel(2, 0), 0xFFFFFFFFu);
}

}  // namespace
