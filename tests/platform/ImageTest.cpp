/*
 * Exercises a TImage from outside: pictures go in through Picture().SetGraphic, and the results
 * are read back as the widget's size, its canvas pixels, a grab of what it paints or the arguments
 * of its mouse handler. Each test builds its own image, so they share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "WindowTest.h"
#include "engine/Exceptions.h"
#include "platform/Image.h"

namespace {

std::unique_ptr<TBitmap> Bitmap(int w, int h, TColor fill)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(w, h, fill);
    return bitmap;
}

TEST(ImageTest, AutoSizeFollowsPicturesWithAnArea)
{
    TImage image;
    image.resize(256, 256);
    image.SetAutoSize(true);
    image.Picture().SetGraphic(Bitmap(40, 30, clRed));
    EXPECT_EQ(image.size(), QSize(40, 30));
    // A 0 x 0 picture has no area to follow, so the size of the picture before it must remain.
    image.Picture().SetGraphic(Bitmap(0, 0, clRed));
    EXPECT_EQ(image.size(), QSize(40, 30));

    TImage fixed;
    fixed.resize(256, 256);
    fixed.Picture().SetGraphic(Bitmap(40, 30, clRed));
    EXPECT_EQ(fixed.size(), QSize(256, 256));
}

TEST(ImageTest, DrawsThePictureUnscaledAtTopLeft)
{
    TImage image;
    image.resize(20, 20);
    QImage pixels(10, 10, QImage::Format_RGB32);
    pixels.fill(Qt::blue);
    // One red corner pins the position: a centred 10 x 10 picture would put it at (5, 5) of the 20
    // x 20 view.
    pixels.setPixelColor(0, 0, Qt::red);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(pixels);
    image.Picture().SetGraphic(std::move(bitmap));
    const QImage shown = image.grab().toImage();
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(9, 9), QColor(Qt::blue));
}

TEST(ImageTest, FirstPixelReadOfAnEmptyViewCreatesAWhiteBitmapOfItsSize)
{
    TImage image;
    image.resize(256, 256);
    image.SetAutoSize(true);
    EXPECT_EQ(image.Picture().Graphic(), nullptr);
    EXPECT_EQ(image.CanvasPixel(0, 0), clWhite);
    auto* bitmap = dynamic_cast<TBitmap*>(image.Picture().Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 256);
    EXPECT_EQ(bitmap->Height(), 256);
    EXPECT_EQ(image.CanvasPixel(255, 255), clWhite);
    EXPECT_EQ(image.grab().toImage().pixelColor(100, 100), QColor(Qt::white));
    // One step past each edge: 256 is the first column or row outside, as 255 is the last inside.
    for (auto [x, y] : {std::pair{256, 0}, {0, 256}, {-1, 0}, {0, -1}})
        EXPECT_TRUE(image.CanvasPixel(x, y).IsInvalid()) << x << "," << y;
}

TEST(ImageTest, PixelReadOfAnIconFails)
{
    TImage image;
    image.Picture().SetGraphic(std::make_unique<TIcon>());
    try {
        image.CanvasPixel(0, 0);
        FAIL() << "no error";
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), Messages::NoBitmap);
    }
}

TEST(ImageTest, MouseDownReportsImageCoordinatesForEveryButton)
{
    QWidget window;
    window.resize(300, 300);
    TImage image(&window);
    // The offset in the window tells the coordinate systems apart: (5, 7) in the image is (25, 37)
    // in the window.
    image.setGeometry(20, 30, 100, 100);
    std::vector<std::tuple<TMouseButton, int, int>> seen;
    image.OnMouseDown = [&](QObject* sender, TMouseButton b, TShiftState, int32_t x, int32_t y) {
        EXPECT_EQ(sender, &image);
        seen.emplace_back(b, x, y);
    };
    window_test::ShowActive(&window);
    window_test::Click(&image, {5, 7}, Qt::LeftButton);
    window_test::Click(&image, {50, 60}, Qt::RightButton);
    window_test::Click(&image, {0, 0}, Qt::MiddleButton);
    // Has no entry in the expected list, so this press must not reach the handler.
    window_test::Click(&image, {1, 1}, Qt::BackButton);
    const std::vector<std::tuple<TMouseButton, int, int>> expected{
        {TMouseButton::mbLeft, 5, 7}, {TMouseButton::mbRight, 50, 60}, {TMouseButton::mbMiddle, 0, 0}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
