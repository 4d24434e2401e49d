#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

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

// Notes what the shape's handlers receive.
struct MouseLog {
    explicit MouseLog(TShape& shape)
    {
        shape.OnMouseDown = [this](QObject*, TMouseButton, TShiftState, int32_t x, int32_t y) {
            Note("down", x, y);
        };
        shape.OnMouseMove = [this](QObject*, TShiftState, int32_t x, int32_t y) { Note("move", x, y); };
        shape.OnMouseUp = [this](QObject*, TMouseButton, TShiftState, int32_t x, int32_t y) {
            Note("up", x, y);
        };
    }
    void Note(const char* what, int x, int y)
    {
        seen.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    std::vector<std::string> seen;
};

TEST(ShapeTest, LeftButtonKeepsThePointerOtherButtonsOnlyWhileOverTheShape)
{
    QWidget window;
    window.resize(300, 300);
    TShape shape(&window);
    shape.setGeometry(100, 100, 32, 32);
    shape.SetBrushStyle(TBrushStyle::bsClear);
    MouseLog log(shape);
    window_test::ShowActive(&window);

    // Press inside (the transparent interior is part of the shape), away
    // to the left and below, back inside, 100 pixels to the right, release
    // there; then back inside, press and release.
    const struct {
        Qt::MouseButton button;
        std::vector<std::string> expected;
    } cases[] = {
        {Qt::LeftButton,
         {"down 16,16", "move -80,150", "move 20,20", "move 116,16", "up 116,16", "move 5,5", "down 5,5",
          "up 5,5"}},
        {Qt::RightButton, {"down 16,16", "move 20,20", "move 5,5", "down 5,5", "up 5,5"}},
        {Qt::MiddleButton, {"down 16,16", "move 20,20", "move 5,5", "down 5,5", "up 5,5"}},
    };
    for (const auto& c : cases) {
        window_test::Move(&shape, {16, 16});
        log.seen.clear();
        window_test::Press(&shape, {16, 16}, c.button);
        window_test::Move(&shape, {-80, 150});
        window_test::Move(&shape, {20, 20});
        window_test::Move(&shape, {116, 16});
        window_test::Release(&shape, {116, 16}, c.button);
        window_test::Move(&shape, {5, 5});
        window_test::Click(&shape, {5, 5}, c.button);
        EXPECT_EQ(log.seen, c.expected) << c.button;
    }
}

TEST(ShapeTest, PartClippedByTheParentIsNotUnderThePointer)
{
    // The shape reaches 22 pixels past the right edge of its parent, as the
    // frame does past the edge of the scroll box's view.
    QWidget window;
    window.resize(300, 300);
    QWidget box(&window);
    box.setGeometry(0, 0, 200, 200);
    TShape shape(&box);
    shape.setGeometry(190, 50, 32, 32);
    MouseLog log(shape);
    window_test::ShowActive(&window);

    for (Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton}) {
        window_test::Move(&shape, {5, 5});
        log.seen.clear();
        window_test::Press(&shape, {5, 5}, button);
        window_test::Move(&shape, {20, 5});  // over the window beside the box
        window_test::Move(&shape, {8, 5});
        window_test::Move(&shape, {20, 5});
        window_test::Release(&shape, {20, 5}, button);
        const std::vector<std::string> expected =
            button == Qt::LeftButton
                ? std::vector<std::string>{"down 5,5", "move 20,5", "move 8,5", "move 20,5", "up 20,5"}
                : std::vector<std::string>{"down 5,5", "move 8,5"};
        EXPECT_EQ(log.seen, expected) << button;
    }
}

}  // namespace
