// The view's zoom in the window: the drop-down, the keys and the wheel, the
// picture drawn scaled, and the frame held in picture pixels at every level.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <cmath>
#include <cstdint>
#include <memory>

#include "BmpFixtures.h"
#include "JpegFixtures.h"
#include "WindowFixture.h"
#include "WindowTest.h"
#include "app/MainWindow.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/ScrollBox.h"
#include "platform/Shape.h"
#include "platform/SpinEdit.h"
#include "engine/Streams.h"
#include "platform/QtColor.h"

namespace {

using window_test::Click;

// Index of a level in the drop-down; 0 is 画面に合わせる.
int IndexOf(double level)
{
    for (size_t i = 0; i < std::size(ZoomLevels); ++i)
        if (ZoomLevels[i] == level)
            return int(i) + 1;
    return 0;
}

TColor Busy(int x, int y)
{
    return TColor::FromRgb(uint8_t(x * 37 + y * 11), uint8_t(x * x + 3 * y), uint8_t((x ^ y) * 29 + 7));
}

std::unique_ptr<TBitmap> Painted(int w, int h, TColor (*pixel)(int, int))
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, ToQColor(pixel(x, y)).rgb());
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(image);
    return bitmap;
}

// The decoder's form: 24-bit rows kept bottom-up, pixel (x, y) of colour
// PatternColor(x, y).
std::unique_ptr<TBitmap> DecodedPattern(int w, int h)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromMemoryStream(*JpegFixtures::ToStream(bmpfix::DecoderBmp(w, h, 24)));
    EXPECT_TRUE(bitmap->BottomUp());
    return bitmap;
}

QColor PatternQColor(int x, int y)
{
    return QColor(QRgb(bmpfix::PatternColor(x, y)));
}

class ZoomWindowTest : public TWindowFixture {
protected:
    TScrollBox& Box() { return *form.ScrollBox1; }
    QPoint Scroll() { return {Box().HorzScrollBar().Position(), Box().VertScrollBar().Position()}; }
    // At every zoom the origin is the window's own, in picture pixels.
    QPoint Origin() { return {form.FrameOriginX(), form.FrameOriginY()}; }
    void ScrollTo(QPoint p)
    {
        Box().HorzScrollBar().SetPosition(p.x());
        Box().VertScrollBar().SetPosition(p.y());
        ASSERT_EQ(Scroll(), p);
    }
    void PickZoom(double level) { form.ZoomBox->setCurrentIndex(IndexOf(level)); }
    // A turn of the wheel over the picture with Ctrl held, at a point of the
    // view, delivered as the window system delivers it (to the widget under
    // the pointer, then to its parents).
    void CtrlWheel(QPoint at, int notches)
    {
        QWidget* target = Viewport()->childAt(at);
        if (!target)
            target = Viewport();
        const QPoint local = target->mapFrom(Viewport(), at);
        QWheelEvent wheel(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(),
                          QPoint(0, notches * 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                          false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::sendEvent(target, &wheel);
    }
    // The picture point (fractions kept) under a point of the view.
    QPointF PictureAt(QPoint at)
    {
        return QPointF((at.x() + Scroll().x()) / form.Zoom(), (at.y() + Scroll().y()) / form.Zoom());
    }
};

TEST_F(ZoomWindowTest, DropDownStartsAtOneWithItsLevelsAndYellowCaption)
{
    // Wide enough that every level reads whole.
    EXPECT_EQ(form.ZoomBox->geometry(), QRect(448, 144, 110, 20));
    EXPECT_LE(form.ZoomBox->sizeHint().width(), form.ZoomBox->width());
    EXPECT_FALSE(form.ZoomBox->isEditable());
    QStringList items;
    for (int i = 0; i < form.ZoomBox->count(); ++i)
        items << form.ZoomBox->itemText(i);
    EXPECT_EQ(items, QStringList({QStringLiteral("画面に合わせる"), "1/16", "1/8", "1/4", "1/2", "1", "2",
                                  "4", "8"}));
    EXPECT_EQ(form.ZoomBox->currentText(), QStringLiteral("1"));
    EXPECT_EQ(form.Zoom(), 1.0);
    EXPECT_EQ(form.ZoomLabel->text(), QStringLiteral("表示倍率"));
    EXPECT_EQ(form.ZoomLabel->pos(), QPoint(464, 176));
    EXPECT_EQ(form.ZoomLabel->grab().toImage().pixelColor(0, 0), QColor(Qt::yellow));
    EXPECT_EQ(form.Image1->size(), QSize(256, 256));
}

// At every level: a click puts the frame's corner on the picture pixel under
// the pointer, a drag moves it by whole picture pixels, scrolling keeps it
// over the same pixels, and the frame is N x K x zoom view pixels a side.
TEST_F(ZoomWindowTest, FrameMappingAtEveryZoomLevel)
{
    ShowPlain(600, 500);
    for (double zoom : ZoomLevels) {
        PickZoom(1.0);
        ScrollTo({0, 0});
        // The frame out of the way, at the picture's bottom-right corner.
        form.Image1MouseDown(form.Image1, TMouseButton::mbLeft, 0, 590, 490);
        PickZoom(zoom);
        ASSERT_EQ(form.Zoom(), zoom);
        ASSERT_EQ(Origin(), QPoint(590, 490)) << zoom;
        ASSERT_EQ(form.Image1->size(), QSize(int(600 * zoom), int(500 * zoom))) << zoom;
        const int side = int(std::floor(32 * zoom));
        EXPECT_EQ(form.Shape1->size(), QSize(side, side)) << zoom;

        // Click.
        const QPoint scroll(Box().HorzScrollBar().Maximum() / 2, Box().VertScrollBar().Maximum() / 2);
        ScrollTo(scroll);
        const QPoint at(std::min(100, form.Image1->width() / 3), std::min(80, form.Image1->height() / 3));
        ASSERT_FALSE(form.Shape1->geometry().contains(at)) << zoom;
        Click(Viewport(), at);
        const QPoint pixel(int(std::floor((at.x() + scroll.x()) / zoom)),
                           int(std::floor((at.y() + scroll.y()) / zoom)));
        EXPECT_EQ(Origin(), pixel) << zoom;
        // The frame's move may have narrowed the scroll range.
        EXPECT_EQ(form.Shape1->pos(),
                  QPoint(int(std::floor(pixel.x() * zoom)), int(std::floor(pixel.y() * zoom))) - Scroll())
            << zoom;

        // Drag: 13 and -6 view pixels are the nearest whole picture pixels.
        const QPoint grab = form.Shape1->mapTo(&form, QPoint(0, 0));
        QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, grab);
        QTest::mouseMove(form.windowHandle(), grab + QPoint(4, -2));
        QTest::mouseMove(form.windowHandle(), grab + QPoint(13, -6));
        QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, grab + QPoint(13, -6));
        const QPoint moved =
            pixel + QPoint(int(std::floor(13 / zoom + 0.5)), int(std::floor(-6 / zoom + 0.5)));
        EXPECT_EQ(Origin(), moved) << zoom;
        // The grabbed point stays within half a picture pixel of the pointer.
        const QPoint pointerInFrame = form.Shape1->mapFrom(&form, grab + QPoint(13, -6));
        EXPECT_LE(std::abs(pointerInFrame.x()), zoom / 2) << zoom;
        EXPECT_LE(std::abs(pointerInFrame.y()), zoom / 2) << zoom;

        // Scroll.
        ScrollTo({0, 0});
        EXPECT_EQ(Origin(), moved) << zoom;
        EXPECT_EQ(form.Shape1->pos(),
                  QPoint(int(std::floor(moved.x() * zoom)), int(std::floor(moved.y() * zoom))))
            << zoom;
    }
}

// The export reads the frame's origin in picture pixels: the same page at
// every zoom.
TEST_F(ZoomWindowTest, PageIsTheSameAtEveryZoom)
{
    Show(Painted(300, 260, Busy));
    form.Image1MouseDown(form.Image1, TMouseButton::mbLeft, 0, 37, 51);
    const std::string atOne = ExportToFile();
    ASSERT_FALSE(atOne.empty());
    for (double zoom : ZoomLevels) {
        PickZoom(zoom);
        ASSERT_EQ(Origin(), QPoint(37, 51)) << zoom;
        EXPECT_EQ(ExportToFile(), atOne) << zoom;
    }
    // 全体 at a zoom below 1 places the frame in picture pixels, then shows
    // it whole at 画面に合わせる.
    PickZoom(0.25);
    Click(form.WholePictureButton, {40, 16});
    EXPECT_EQ(form.PixelsPerCellEdit->Value(), 8);
    EXPECT_EQ(Origin(), QPoint(22, 2));
    EXPECT_EQ(form.ZoomBox->currentIndex(), 0);
    EXPECT_EQ(form.Shape1->width(), int(std::floor(256 * form.Zoom())));
}

TEST_F(ZoomWindowTest, WheelZoomKeepsThePicturePointUnderThePointer)
{
    const struct {
        const char* name;
        double from;
        QPoint scroll;
        QPoint at;  // in the view
        int notches;
        double to;
    } cases[] = {
        {"in from 1", 1.0, {100, 100}, {50, 60}, 1, 2.0},
        {"in two notches", 1.0, {300, 200}, {200, 30}, 2, 4.0},
        {"out from 2", 2.0, {1000, 900}, {120, 100}, -1, 1.0},
        {"out to 1/2", 1.0, {800, 700}, {200, 100}, -1, 0.5},
        {"over the frame", 1.0, {0, 0}, {60, 40}, 1, 2.0},
        {"in from 4 to 8", 4.0, {2000, 1500}, {10, 10}, 1, 8.0},
    };
    ShowPlain(2400, 2000);
    for (const auto& c : cases) {
        PickZoom(1.0);
        form.Image1MouseDown(form.Image1, TMouseButton::mbLeft, 0, 48, 24);
        PickZoom(c.from);
        ScrollTo(c.scroll);
        if (QString(c.name) == "over the frame") {
            ASSERT_TRUE(form.Shape1->geometry().contains(c.at));
        }
        const QPointF before = PictureAt(c.at);
        CtrlWheel(c.at, c.notches);
        EXPECT_EQ(form.Zoom(), c.to) << c.name;
        EXPECT_EQ(form.ZoomBox->currentIndex(), IndexOf(c.to)) << c.name;
        const QPointF after = PictureAt(c.at);
        EXPECT_NEAR(after.x(), before.x(), 0.5 / c.to) << c.name;
        EXPECT_NEAR(after.y(), before.y(), 0.5 / c.to) << c.name;
        EXPECT_EQ(Origin(), QPoint(48, 24)) << c.name;
    }
    // Without Ctrl the wheel scrolls as before.
    PickZoom(1.0);
    ScrollTo({0, 0});
    QWheelEvent wheel(QPointF(50, 50), QPointF(Viewport()->mapToGlobal(QPoint(50, 50))), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::sendEvent(Viewport(), &wheel);
    EXPECT_EQ(form.Zoom(), 1.0);
    EXPECT_GT(Scroll().y(), 0);
}

TEST_F(ZoomWindowTest, KeysStepThroughTheLevelsAndKeepTheViewsCentre)
{
    ShowPlain(2400, 2000);
    ScrollTo({500, 400});
    const QPoint centre(Viewport()->width() / 2, Viewport()->height() / 2);
    const struct {
        Qt::Key key;
        double zoom;
    } steps[] = {{Qt::Key_Plus, 2},    {Qt::Key_Plus, 4}, {Qt::Key_Plus, 8},    {Qt::Key_Plus, 8},
                 {Qt::Key_Minus, 4},   {Qt::Key_0, 1},    {Qt::Key_Minus, 0.5}, {Qt::Key_Minus, 0.25},
                 {Qt::Key_Equal, 0.5}, {Qt::Key_0, 1}};
    for (const auto& step : steps) {
        const QPointF point = PictureAt(centre);
        QTest::keyClick(form.Button1, step.key, Qt::ControlModifier);
        EXPECT_EQ(form.Zoom(), step.zoom) << step.key;
        EXPECT_EQ(form.ZoomBox->currentIndex(), IndexOf(step.zoom));
        if (step.zoom >= 1) {  // below 1 the whole picture's width fits: no scrolling
            EXPECT_NEAR(PictureAt(centre).x(), point.x(), 0.5 / step.zoom) << step.key;
            EXPECT_NEAR(PictureAt(centre).y(), point.y(), 0.5 / step.zoom) << step.key;
        }
    }
    // From a fit between two levels the keys go to the next level each way.
    form.ZoomBox->setCurrentIndex(0);
    const double fit = form.Zoom();
    ASSERT_GT(fit, 0.125);
    ASSERT_LT(fit, 0.25);
    QTest::keyClick(form.Button1, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(form.Zoom(), 0.25);
    form.ZoomBox->setCurrentIndex(0);
    QTest::keyClick(form.Button1, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(form.Zoom(), 0.125);
}

TEST_F(ZoomWindowTest, FitShowsTheWholePictureAndANewPictureKeepsTheChosenZoom)
{
    const QSize view = form.ScrollBox1->maximumViewportSize();
    const struct {
        const char* name;
        int w, h;
        double zoom;
    } cases[] = {
        {"landscape", 1200, 400, double(view.width()) / 1200},
        {"portrait", 300, 900, double(view.height()) / 900},
        {"square", 2000, 2000, double(view.height()) / 2000},
        {"small: at most 8", 20, 10, 8.0},
    };
    form.ZoomBox->setCurrentIndex(0);
    for (const auto& c : cases) {
        // A new picture fits anew.
        ShowPlain(c.w, c.h);
        EXPECT_DOUBLE_EQ(form.Zoom(), c.zoom) << c.name;
        EXPECT_EQ(form.Image1->size(), QSize(int(c.w * form.Zoom()), int(c.h * form.Zoom()))) << c.name;
        EXPECT_LE(form.Image1->width(), view.width()) << c.name;
        EXPECT_LE(form.Image1->height(), view.height()) << c.name;
        EXPECT_EQ(form.ZoomBox->currentIndex(), 0);
    }
    // A level picked by the user stays with the next picture.
    PickZoom(0.5);
    ShowPlain(1000, 800);
    EXPECT_EQ(form.Zoom(), 0.5);
    EXPECT_EQ(form.Image1->size(), QSize(500, 400));
    // Back at 1 the view is the picture's own size.
    PickZoom(1.0);
    EXPECT_EQ(form.Image1->size(), QSize(1000, 800));
}

TEST_F(ZoomWindowTest, ZoomingInDrawsSharpSquaresInBothBitmapForms)
{
    for (const bool decoded : {false, true}) {
        if (decoded)
            Show(DecodedPattern(40, 30));
        else
            Show(Painted(40, 30, [](int x, int y) {
                const uint32_t c = bmpfix::PatternColor(x, y);
                return TColor::FromRgb(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
            }));
        for (double zoom : {2.0, 4.0}) {
            PickZoom(zoom);
            ScrollTo({0, 0});
            const QImage shown = form.Image1->grab().toImage();
            ASSERT_EQ(shown.size(), QSize(int(40 * zoom), int(30 * zoom)));
            int wrong = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    wrong += shown.pixelColor(x, y) != PatternQColor(int(x / zoom), int(y / zoom));
            EXPECT_EQ(wrong, 0) << zoom << (decoded ? " decoded" : " painted");
        }
    }
}

TEST_F(ZoomWindowTest, ZoomingOutAveragesTheAreaInBothBitmapForms)
{
    // A checkerboard averages to grey: every second pixel would give black
    // or white.
    Show(Painted(64, 64, [](int x, int y) { return (x + y) % 2 == 0 ? clBlack : clWhite; }));
    PickZoom(0.5);
    const QImage grey = form.Image1->grab().toImage();
    ASSERT_EQ(grey.size(), QSize(32, 32));
    for (QPoint p : {QPoint(0, 0), QPoint(5, 7), QPoint(31, 31)}) {
        EXPECT_NEAR(grey.pixelColor(p).red(), 128, 2);
        EXPECT_NEAR(grey.pixelColor(p).blue(), 128, 2);
    }
    // The decoder's bottom-up rows are shown top row first, as the same
    // pixels kept top-down are.
    PickZoom(1.0);
    Show(DecodedPattern(80, 64));
    PickZoom(0.25);
    const QImage fromDecoded = form.Image1->grab().toImage();
    PickZoom(1.0);
    Show(Painted(80, 64, [](int x, int y) {
        const uint32_t c = bmpfix::PatternColor(x, y);
        return TColor::FromRgb(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
    }));
    PickZoom(0.25);
    const QImage fromPainted = form.Image1->grab().toImage();
    ASSERT_EQ(fromDecoded.size(), QSize(20, 16));
    ASSERT_EQ(fromPainted.size(), QSize(20, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            const QColor a = fromDecoded.pixelColor(x, y), b = fromPainted.pixelColor(x, y);
            ASSERT_LE(
                std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()),
                3)
                << x << "," << y;
        }
}

// Pictures above a megapixel are reduced on a worker thread; the view shows
// a quick stand-in until the smooth copy is ready.
void WaitForSmooth(TImage& view)
{
    QElapsedTimer timer;
    timer.start();
    while (view.SmoothPending() && timer.elapsed() < window_test::WaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(view.SmoothPending());
    QCoreApplication::processEvents();
}

TColor Checker(int x, int y)
{
    return (x + y) % 2 == 0 ? clBlack : clWhite;
}

int GreyOff(const QImage& shown)
{
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            wrong += std::abs(shown.pixelColor(x, y).red() - 128) > 2;
    return wrong;
}

TEST_F(ZoomWindowTest, LargePictureIsReducedBesideTheMessagesThenShownSmooth)
{
    form.ZoomBox->setCurrentIndex(0);
    Show(Painted(1536, 1024, Checker));
    EXPECT_TRUE(form.Image1->SmoothPending());
    WaitForSmooth(*form.Image1);
    const QImage fit = form.Image1->grab().toImage();
    EXPECT_EQ(fit.size(), form.Image1->size());
    EXPECT_EQ(GreyOff(fit), 0);
    // The first zoom below 1 from 1 reduces again, from the halvings kept.
    PickZoom(1.0);
    EXPECT_FALSE(form.Image1->SmoothPending());
    PickZoom(0.125);
    WaitForSmooth(*form.Image1);
    const QImage eighth = form.Image1->grab().toImage();
    ASSERT_EQ(eighth.size(), QSize(192, 128));
    EXPECT_EQ(GreyOff(eighth), 0);

    // The decoder's bottom-up rows, reduced on the worker, show the same as
    // the same pixels kept top-down.
    PickZoom(1.0);
    Show(DecodedPattern(1600, 1200));
    PickZoom(0.25);
    WaitForSmooth(*form.Image1);
    const QImage fromDecoded = form.Image1->grab().toImage();
    PickZoom(1.0);
    Show(Painted(1600, 1200, [](int x, int y) {
        const uint32_t c = bmpfix::PatternColor(x, y);
        return TColor::FromRgb(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
    }));
    PickZoom(0.25);
    WaitForSmooth(*form.Image1);
    const QImage fromPainted = form.Image1->grab().toImage();
    ASSERT_EQ(fromDecoded.size(), QSize(400, 300));
    ASSERT_EQ(fromPainted.size(), QSize(400, 300));
    int differ = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const QColor a = fromDecoded.pixelColor(x, y), b = fromPainted.pixelColor(x, y);
            differ += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                          std::abs(a.blue() - b.blue()) >
                      3;
        }
    EXPECT_EQ(differ, 0);
}

TEST_F(ZoomWindowTest, PictureReplacedWhileReducingShowsTheNewPicture)
{
    const struct {
        const char* name;
        bool zoomMeanwhile;
    } cases[] = {{"picture replaced", false}, {"picture replaced, then zoom changed", true}};
    for (const auto& c : cases) {
        PickZoom(1.0);
        Show(Painted(1536, 1024, Checker));
        PickZoom(0.25);
        ASSERT_TRUE(form.Image1->SmoothPending()) << c.name;
        ShowPlain(2048, 1024);
        if (c.zoomMeanwhile)
            PickZoom(0.125);
        WaitForSmooth(*form.Image1);
        const QImage shown = form.Image1->grab().toImage();
        const double zoom = c.zoomMeanwhile ? 0.125 : 0.25;
        ASSERT_EQ(shown.size(), QSize(int(2048 * zoom), int(1024 * zoom))) << c.name;
        int wrong = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                wrong += shown.pixelColor(x, y) != QColor(0, 128, 0);
        EXPECT_EQ(wrong, 0) << c.name;
    }
    // Destroyed while a worker runs: it is waited for, nothing is left behind.
    PickZoom(1.0);
    Show(Painted(1536, 1024, Checker));
    PickZoom(0.5);
    EXPECT_TRUE(form.Image1->SmoothPending());
}

TEST_F(ZoomWindowTest, WithoutAPictureTheViewScalesAndTheExportReadsItsOwnSize)
{
    PickZoom(2.0);
    EXPECT_EQ(form.Image1->size(), QSize(512, 512));
    EXPECT_EQ(form.Image1->UnscaledSize(), QSize(256, 256));
    ExportToFile();
    auto* bitmap = dynamic_cast<TBitmap*>(form.Image1->Picture().Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(QSize(bitmap->Width(), bitmap->Height()), QSize(256, 256));
    EXPECT_EQ(form.Image1->size(), QSize(512, 512));
}

}  // namespace
