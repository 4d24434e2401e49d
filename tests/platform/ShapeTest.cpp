#include <gtest/gtest.h>

#include <QImage>

#include "WindowTest.h"
#include "platform/Shape.h"

namespace {

// A coloured background with a shape over it, rendered the way the window
// paints siblings: background first, the shape on top.
class ShapeOverBackground : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(100, 100);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, background);
        window.setPalette(palette);
        shape = new TShape(&window);
        shape->setGeometry(10, 20, 32, 32);
    }
    QColor At(int x, int y) { return window.grab().toImage().pixelColor(x, y); }

    const QColor background{10, 200, 60};
    const QColor inverse{245, 55, 195};
    QWidget window;
    TShape* shape = nullptr;
};

TEST_F(ShapeOverBackground, InvertingOutlineIsTwoPixelsInsideWithClearInterior)
{
    shape->SetBrushStyle(TBrushStyle::bsClear);
    shape->SetPenColor(clRed);
    shape->SetPenMode(TPenMode::pmNot);
    shape->SetPenWidth(2);
    const QImage shown = window.grab().toImage();
    const auto at = [&](int x, int y) { return shown.pixelColor(10 + x, 20 + y); };
    // The red pen colour never shows: each outline pixel is inverted once,
    // corners included.
    for (int i : {0, 1, 15, 30, 31}) {
        EXPECT_EQ(at(i, 0), inverse) << i;
        EXPECT_EQ(at(i, 1), inverse) << i;
        EXPECT_EQ(at(0, i), inverse) << i;
        EXPECT_EQ(at(31, i), inverse) << i;
        EXPECT_EQ(at(i, 31), inverse) << i;
    }
    EXPECT_EQ(at(2, 2), background);
    EXPECT_EQ(at(16, 16), background);
    EXPECT_EQ(at(29, 29), background);
    EXPECT_EQ(at(-1, 0), background);
    EXPECT_EQ(at(32, 31), background);
}

TEST_F(ShapeOverBackground, SwatchHasBlackOnePixelPenAndSolidBrush)
{
    shape->resize(25, 25);
    shape->SetBrushColor(TColor::FromRgb(0, 0, 255));
    const QImage shown = window.grab().toImage();
    const auto at = [&](int x, int y) { return shown.pixelColor(10 + x, 20 + y); };
    EXPECT_EQ(at(0, 0), QColor(Qt::black));
    EXPECT_EQ(at(24, 12), QColor(Qt::black));
    EXPECT_EQ(at(12, 24), QColor(Qt::black));
    EXPECT_EQ(at(1, 1), QColor(Qt::blue));
    EXPECT_EQ(at(23, 23), QColor(Qt::blue));
}

TEST(ShapeTest, PressedButtonKeepsThePointerUntilReleased)
{
    QWidget window;
    window.resize(300, 300);
    TShape shape(&window);
    shape.setGeometry(100, 100, 32, 32);
    shape.SetBrushStyle(TBrushStyle::bsClear);
    std::vector<std::string> seen;
    const auto text = [](const char* what, int x, int y) {
        return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
    };
    shape.OnMouseDown = [&](QObject*, TMouseButton, TShiftState, int32_t x, int32_t y) { seen.push_back(text("down", x, y)); };
    shape.OnMouseMove = [&](QObject*, TShiftState, int32_t x, int32_t y) { seen.push_back(text("move", x, y)); };
    shape.OnMouseUp = [&](QObject*, TMouseButton, TShiftState, int32_t x, int32_t y) { seen.push_back(text("up", x, y)); };
    window_test::ShowActive(&window);

    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        window_test::Move(&shape, {16, 16});
        seen.clear();
        // The transparent interior is part of the shape; moves and the
        // release far outside still come to it.
        window_test::Press(&shape, {16, 16}, button);
        window_test::Move(&shape, {-80, 150});
        window_test::Release(&shape, {-80, 150}, button);
        const std::vector<std::string> expected{"down 16,16", "move -80,150", "up -80,150"};
        EXPECT_EQ(seen, expected) << button;
    }
}

}  // namespace
